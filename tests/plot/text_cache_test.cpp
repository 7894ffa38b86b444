#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>

#include "plot/tabular_digits.h"
#include "plot/text_cache.h"

// The value labels follow the largest count; one that only moved its digits takes the width of
// the label it came from, which must be the width measuring it would give, in more than one font.
TEST(TextCache, WidthsAsMeasured) {
    const QString texts[] = {"0",      "1250",   "2500",   "3750",  "11111", "-1250", "-9999",
                             "999999", "111111", "Counts", "log10(Counts)", "  E, keV", "1111", "8888"};
    for (const QFont& font : {QFont("DejaVu Sans", 8), QFont("DejaVu Serif", 11)}) {
        const QFontMetrics metrics(font);
        TextCache cache;
        cache.UseFont(font);
        for (int round = 0; round < 2; ++round)
            for (const QString& text : texts)
                EXPECT_EQ(cache.Get(text, metrics).width, metrics.horizontalAdvance(text))
                    << text.toStdString() << " in " << font.family().toStdString();
    }
}

TEST(TabularDigits, DigitsChangedOnly) {
    EXPECT_TRUE(DigitsChangedOnly("FWHM: 6.891", "FWHM: 1.111"));
    EXPECT_FALSE(DigitsChangedOnly("6.891", "16.891"));
    EXPECT_FALSE(DigitsChangedOnly("-1250", "11250"));
    EXPECT_FALSE(DigitsChangedOnly("cps: 1", "cps; 1"));
}
