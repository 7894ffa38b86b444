#pragma once
#include <string>

// The general float-to-text form of edits and the settings file: the value as a double with at most
// 15 significant digits, trailing zeros dropped, and the given decimal separator.
// 661.7 held as single precision reads "661.700012207031".
std::string FloatToText(double value, char decimalSeparator);
