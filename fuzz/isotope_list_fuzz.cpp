// Any bytes as an isotope list: every item is one whole non-empty line of the text, in order, and
// the items end at the first empty line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/isotope_list.h"

namespace {
void Require(bool condition) {
    if (!condition) std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t at = 0;
    for (const std::string& item : ParseIsotopeList(text)) {
        Require(!item.empty() && item.find_first_of("\r\n") == std::string::npos);
        Require(text.substr(at, item.size()) == item);
        at += item.size();
        at += text.substr(at).starts_with("\r\n") ? 2 : 1;
    }
    // What follows the last item is the end of the text or an empty line.
    Require(at >= text.size() || text[at] == '\r' || text[at] == '\n');
    return 0;
}
