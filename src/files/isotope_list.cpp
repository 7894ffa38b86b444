#include "files/isotope_list.h"

#include <fstream>

namespace {
constexpr std::streamsize MaxListBytes = 4 << 20;  // a pick list, not a library of spectra
}

std::optional<std::vector<std::string>> ReadIsotopeList(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text(MaxListBytes, '\0');
    file.read(text.data(), MaxListBytes);
    text.resize(static_cast<size_t>(file.gcount()));
    return ParseIsotopeList(text);
}

std::vector<std::string> ParseIsotopeList(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end == start) break;  // the first empty line ends the list
        lines.emplace_back(text.substr(start, end - start));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
        start = end + 1;
    }
    return lines;
}
