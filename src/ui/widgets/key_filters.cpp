#include "ui/widgets/key_filters.h"

char DigitKeyFilter(char key) {
    const auto c = static_cast<signed char>(key);
    return (c >= '0' && c <= '9') || c == KeyBackspace ? key : 0;
}

char DecimalKeyFilter(char key) {
    if (key == ',') return key;
    if (key == '.') return ',';
    return DigitKeyFilter(key);
}
