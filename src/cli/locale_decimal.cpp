#include "cli/locale_decimal.h"

#include <clocale>
#include <string>

char LocaleDecimalSeparator() {
    // Looked up, then put back: everything the tool prints uses a full stop.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    char separator = '.';
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* point = std::localeconv()->decimal_point;
        if (point && point[0] && !point[1]) separator = point[0];
    }
    std::setlocale(LC_NUMERIC, previous.c_str());
    return separator;
}
