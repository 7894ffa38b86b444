#pragma once
#include <optional>
#include <string>
#include <string_view>

// The general float-to-text form of edits and the settings file: the value as a double with at most
// 15 significant digits, trailing zeros dropped, and the given decimal separator.
// 661.7 held as single precision reads "661.700012207031".
std::string FloatToText(double value, char decimalSeparator);

// The value with at most 15 significant digits in plain decimal notation (no exponent), trailing zeros
// dropped and a full stop: "600.5", "0.3" for 3 × 0.1. For formats whose numbers allow no exponent.
std::string PlainDecimalText(double value);

// Reads a float written with the given decimal separator: optional spaces around it, an optional sign,
// digits with at most one separator (at least one digit), and an optional exponent "e" or "E" with an
// optional sign and at least one digit. Nothing for any other text or a value beyond a double's range.
std::optional<double> ParseFloat(std::string_view text, char decimalSeparator);
