#include "files/spectrum_record.h"

#include <charconv>
#include <cmath>

std::optional<std::vector<double>> LowerEdgeCalibration(double ch1, double e1, double ch2, double e2) {
    for (double v : {ch1, e1, ch2, e2})
        if (!std::isfinite(v)) return std::nullopt;
    if (ch1 == ch2) return std::nullopt;
    const double slope = (e2 - e1) / (ch2 - ch1);
    const double energyAtZero = e1 - slope * ch1;
    return std::vector<double>{energyAtZero - slope / 2, slope};
}

std::optional<int32_t> ParseCount(std::string_view text) {
    if (text.starts_with('+')) text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t start = 0;
    while (true) {
        start = text.find_first_not_of(" \t\r\n", start);
        if (start == std::string_view::npos) return words;
        const size_t end = std::min(text.find_first_of(" \t\r\n", start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end;
    }
}
