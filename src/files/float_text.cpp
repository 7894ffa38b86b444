#include "files/float_text.h"

#include <cstdio>

std::string FloatToText(double value, char decimalSeparator) {
    char text[64];
    std::snprintf(text, sizeof text, "%.15g", value);
    std::string result(text);
    for (char& c : result)
        if (c == '.') c = decimalSeparator;
    return result;
}
