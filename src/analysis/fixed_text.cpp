#include "analysis/fixed_text.h"

#include <charconv>

std::string FixedText(double value, int decimals) {
    char buffer[400];  // room for the largest double written out in full, plus decimals
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    return std::string(buffer, end.ptr);
}
