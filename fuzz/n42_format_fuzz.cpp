// Any bytes as an N42 file: reading never fails badly, and what reads and has its times is written and
// read again alike, start and times exactly.
#include <cstdint>

#include "exchange_format_check.h"
#include "files/n42_format.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto record = ParseN42(text, nullptr);
    if (!record || !N42WriteRefusal(*record).empty()) {
        std::string cause;
        if (!ParseN42(text, &cause)) Require(!cause.empty());
        return 0;
    }
    CheckRoundTrip(text, ParseN42, N42Text);
    const auto again = ParseN42(N42Text(*record), nullptr);
    Require(again->startTime == record->startTime);
    Require(again->title.size() <= record->title.size() + 2);  // trimmed, never grown
    return 0;
}
