#include "files/float_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {
constexpr int SignificantDigits = 15;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string FloatToText(double value, char decimalSeparator) {
    // to_chars, unlike printf, does not follow the process's numeric locale.
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, SignificantDigits).ptr;
    std::string result(text, end);
    for (char& c : result)
        if (c == '.') c = decimalSeparator;
    return result;
}

std::string PlainDecimalText(double value) {
    const double magnitude = std::abs(value);
    const int wholeDigits = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 1;
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed,
                                   std::max(0, SignificantDigits - wholeDigits))
                         .ptr;
    std::string result(text, end);
    if (result.find('.') != std::string::npos) {
        result.erase(result.find_last_not_of('0') + 1);
        if (result.back() == '.') result.pop_back();
    }
    if (result == "-0") result.erase(0, 1);  // -0.0 and values rounding to it
    return result;
}

std::optional<double> ParseFloat(std::string_view text, char decimalSeparator) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);

    // Checked against the grammar here, then rewritten with a full stop for from_chars, which knows
    // neither a leading "+" nor other separators.
    bool negative = false;
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::string plain;
    int digits = 0;
    bool separatorSeen = false;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i])) {
            ++digits;
            plain += text[i];
        } else if (text[i] == decimalSeparator && !separatorSeen) {
            separatorSeen = true;
            plain += '.';
        } else
            break;
    }
    if (digits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        plain += text[i++];
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        const size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i])) plain += text[i++];
        if (i == exponentStart) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;

    double value = 0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return negative ? -value : value;
}
