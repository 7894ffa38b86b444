#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "files/file_name.h"
#include "files/float_text.h"
#include "files/integer_text.h"

TEST(ParseInteger, AcceptsDecimalAndTheHexPrefixesWithinThe32BitRange) {
    const struct {
        const char* text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"0", 0},
        {"123", 123},
        {"   42", 42},
        {"+7", 7},
        {"-1", -1},
        {"0x100", 256},
        {"0X1f", 31},
        {"$FF", 255},
        {"x10", 16},
        {"X10", 16},
        {"-$10", -16},
        {"00000000000000000000042", 42},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"-$80000000", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$80000000", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"1e4", std::nullopt},
        {"12 ", std::nullopt},
        {"1.5", std::nullopt},
        {"0x1g", std::nullopt},
        {"- 5", std::nullopt},
        {"\t5", std::nullopt},
        {"--5", std::nullopt},
        {"0$5", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseInteger(c.text), c.expected) << '"' << c.text << '"';
}

TEST(ParseInteger, PlainDecimalTakesAMinusAndDigitsOnly) {
    const struct {
        const char* text;
        std::optional<int32_t> expected;
    } cases[] = {
        {"25", 25}, {"-7", -7}, {"007", 7}, {"0", 0}, {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
        {"2147483648", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {" 5", std::nullopt},
        {"+5", std::nullopt}, {"0x10", std::nullopt}, {"$10", std::nullopt}, {"5-", std::nullopt},
        {"--5", std::nullopt}, {"1.5", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseInteger(c.text, IntegerRules::PlainDecimal), c.expected) << '"' << c.text << '"';
}

TEST(ParseFloat, FollowsTheGivenSeparatorOnly) {
    const struct {
        char separator;
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {'.', "661.7", 661.7},
        {',', "661,7", 661.7},
        {',', "661.7", std::nullopt},
        {'.', "661,7", std::nullopt},
        {'.', "  1.5  ", 1.5},
        {'.', "-2", -2.0},
        {'.', "+.5", 0.5},
        {'.', "5.", 5.0},
        {'.', "1e4", 1e4},
        {'.', "1.5E-3", 1.5e-3},
        {',', "-2,5e+2", -250.0},
        {'.', "1e", std::nullopt},
        {'.', "1e+", std::nullopt},
        {'.', "1.2.3", std::nullopt},
        {'.', ".", std::nullopt},
        {'.', "", std::nullopt},
        {'.', "e5", std::nullopt},
        {'.', "inf", std::nullopt},
        {'.', "nan", std::nullopt},
        {'.', "0x10", std::nullopt},
        {'.', "1e999", std::nullopt},
        {',', "1 000", std::nullopt},
        {'.', "1.5x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseFloat(c.text, c.separator), c.expected) << '"' << c.text << "\" with " << c.separator;
}

TEST(FloatToText, FifteenSignificantDigitsOfTheWidenedValue) {
    const struct {
        double value;
        char separator;
        const char* expected;
    } cases[] = {
        {661.7f, '.', "661.700012207031"},
        {0.1f, '.', "0.100000001490116"},
        {661.7f, ',', "661,700012207031"},
        {0.0, '.', "0"},
        {20000.0f, '.', "20000"},
        {-1.5, ',', "-1,5"},
        {1.0 / 3, '.', "0.333333333333333"},
        {1e20, '.', "1e+20"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToText(c.value, c.separator), c.expected);
}

TEST(FloatToText, EverySinglePrecisionValueReadsBackExactly) {
    for (float value : {661.7f, 0.1f, -3.25e-7f, 1.17549435e-38f, 123456789.0f, 1e-45f}) {
        for (char separator : {'.', ','}) {
            const auto back = ParseFloat(FloatToText(value, separator), separator);
            ASSERT_TRUE(back.has_value()) << value;
            EXPECT_EQ(static_cast<float>(*back), value);
        }
    }
}

TEST(PlainDecimalText, NoExponentAndNoTrailingZeros) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {{600.5, "600.5"}, {3 * 0.1, "0.3"}, {0, "0"}, {-0.0, "0"}, {1e-7, "0.0000001"},
                 {1e20, "100000000000000000000"}, {9.99916099773243, "9.99916099773243"}, {123456, "123456"}};
    for (const auto& c : cases) EXPECT_EQ(PlainDecimalText(c.value), c.expected) << c.value;
}

TEST(ReplaceExtension, ActsOnTheLastComponentOnly) {
    const struct {
        const char* path;
        const char* extension;
        const char* expected;
    } cases[] = {
        {"/opt/bin/Halvermoss.exe", ".ini", "/opt/bin/Halvermoss.ini"},
        {"/opt/bin/halvermoss", ".ini", "/opt/bin/halvermoss.ini"},
        {"/opt/my.app/halvermoss", ".ini", "/opt/my.app/halvermoss.ini"},
        {"spectrum.txt", ".dat", "spectrum.dat"},
        {"spectrum.dat", ".dat", "spectrum.dat"},
        {"spectrum", ".dat", "spectrum.dat"},
        {"a.b.txt", ".dat", "a.b.dat"},
        {"spectrum.", ".dat", "spectrum.dat"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReplaceExtension(c.path, c.extension), c.expected);
}
