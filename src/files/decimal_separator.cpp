#include "files/decimal_separator.h"

#include <clocale>
#include <string>

namespace {
char separatorOverride = 0;
}

char LocaleDecimalSeparator() {
    if (separatorOverride) return separatorOverride;
    // Looked up, then put back: everything printed uses a full stop.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* point = std::localeconv()->decimal_point;
        if (point && point[0] && !point[1]) separator = point[0];
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    return separator;
}

void SetDecimalSeparatorOverride(char separator) { separatorOverride = separator; }
