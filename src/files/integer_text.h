#pragma once
#include <cstdint>
#include <optional>
#include <string_view>

// Which texts are integers. Profile: leading spaces, an optional "+" or "-", then decimal digits, or
// hexadecimal digits after "$", "x", "X", "0x" or "0X" (the settings file, the activity bounds).
// PlainDecimal: an optional "-" and decimal digits only (the DPP settings edits).
// Under both nothing may follow the digits.
enum class IntegerRules { Profile, PlainDecimal };

// Reads a signed 32-bit integer one character at a time, so that a reader can take a line of any
// length without holding it.
class IntegerScanner {
public:
    explicit IntegerScanner(IntegerRules rules = IntegerRules::Profile) : rules_(rules) {}
    void Feed(char c);
    // The value, or nothing when the text seen so far is not a whole valid integer in range.
    std::optional<int32_t> Result() const;

private:
    enum class Stage { LeadingSpace, AfterSign, AfterZero, AfterPrefix, Decimal, Hex, Invalid };
    void AddDigit(unsigned digit, unsigned base);

    IntegerRules rules_;
    Stage stage_ = Stage::LeadingSpace;
    bool negative_ = false;
    uint64_t magnitude_ = 0;  // stops growing once it is out of range
};

// The whole text as an integer by the given rules.
std::optional<int32_t> ParseInteger(std::string_view text, IntegerRules rules = IntegerRules::Profile);
