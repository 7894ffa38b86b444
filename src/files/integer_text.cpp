#include "files/integer_text.h"

namespace {
// One past the largest magnitude any 32-bit value needs (that of -2147483648).
constexpr uint64_t MagnitudeLimit = uint64_t{1} << 31;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void IntegerScanner::AddDigit(unsigned digit, unsigned base) {
    if (magnitude_ <= MagnitudeLimit) magnitude_ = magnitude_ * base + digit;
}

void IntegerScanner::Feed(char c) {
    const bool isDecimal = c >= '0' && c <= '9';
    const bool isPrefix = c == '$' || c == 'x' || c == 'X';
    if (rules_ == IntegerRules::PlainDecimal && !isDecimal && !(c == '-' && stage_ == Stage::LeadingSpace)) {
        stage_ = Stage::Invalid;
        return;
    }
    switch (stage_) {
    case Stage::LeadingSpace:
        if (c == ' ') return;
        if (c == '+' || c == '-') {
            negative_ = c == '-';
            stage_ = Stage::AfterSign;
            return;
        }
        [[fallthrough]];
    case Stage::AfterSign:
        if (c == '0')
            stage_ = Stage::AfterZero;
        else if (isDecimal) {
            AddDigit(c - '0', 10);
            stage_ = Stage::Decimal;
        } else
            stage_ = isPrefix ? Stage::AfterPrefix : Stage::Invalid;
        return;
    case Stage::AfterZero:
        if (c == 'x' || c == 'X')
            stage_ = Stage::AfterPrefix;
        else if (isDecimal) {
            AddDigit(c - '0', 10);
            stage_ = Stage::Decimal;
        } else
            stage_ = Stage::Invalid;
        return;
    case Stage::Decimal:
        if (isDecimal)
            AddDigit(c - '0', 10);
        else
            stage_ = Stage::Invalid;
        return;
    case Stage::AfterPrefix:
    case Stage::Hex:
        if (const int digit = HexValue(c); digit >= 0) {
            AddDigit(static_cast<unsigned>(digit), 16);
            stage_ = Stage::Hex;
        } else
            stage_ = Stage::Invalid;
        return;
    case Stage::Invalid:
        return;
    }
}

std::optional<int32_t> IntegerScanner::Result() const {
    if (stage_ != Stage::AfterZero && stage_ != Stage::Decimal && stage_ != Stage::Hex) return std::nullopt;
    if (magnitude_ > (negative_ ? MagnitudeLimit : MagnitudeLimit - 1)) return std::nullopt;
    const auto value = static_cast<int64_t>(magnitude_);
    return static_cast<int32_t>(negative_ ? -value : value);
}

std::optional<int32_t> ParseInteger(std::string_view text, IntegerRules rules) {
    IntegerScanner scanner(rules);
    for (char c : text) scanner.Feed(c);
    return scanner.Result();
}
