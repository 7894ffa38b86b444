// The count-rate strip chart, checked on the image it draws offscreen.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <cmath>
#include <limits>
#include <string>

#include "plot/rate_chart.h"

namespace {

constexpr QRgb Blue = qRgb(0, 0, 255), Red = qRgb(255, 0, 0);
constexpr float None = std::numeric_limits<float>::quiet_NaN();

class RateChartTest : public ::testing::Test {
protected:
    void Draw() { chart.Draw(image, {800, 400}, history, QGuiApplication::font()); }

    // Pixels of a colour in a column of the plot, and the row of the first one from the top; the
    // legend above the plot is left out.
    int CountInColumn(int x, QRgb colour) const {
        int found = 0;
        for (int y = static_cast<int>(chart.PlotTop); y <= chart.PlotBottom; ++y) found += image.pixel(x, y) == colour;
        return found;
    }
    int FirstRowInColumn(int x, QRgb colour) const {
        for (int y = static_cast<int>(chart.PlotTop); y <= chart.PlotBottom; ++y)
            if (image.pixel(x, y) == colour) return y;
        return -1;
    }
    // Plot columns, inside the frame, holding a colour.
    int ColumnsWith(QRgb colour, double fromSeconds, double toSeconds) const {
        int found = 0;
        for (int x = static_cast<int>(std::ceil(chart.X(fromSeconds))) + 1; x < static_cast<int>(chart.X(toSeconds)); ++x)
            found += FirstRowInColumn(x, colour) >= 0;
        return found;
    }
    int Row(double rate) const { return static_cast<int>(std::lround(chart.Y(rate))); }

    CountRateHistory history;
    RateChartRenderer chart;
    QImage image;
};

// Ten minutes at 100 counts/s; the window, 20 counts/s, came into force halfway.
TEST_F(RateChartTest, BothTracesSitAtTheirRatesWhereTheyHaveData) {
    for (int s = 0; s < 600; ++s) history.Append({100, s < 300 ? None : 20.0f});
    Draw();
    EXPECT_EQ(image.size(), QSize(800, 400));
    EXPECT_EQ(chart.SpanSeconds, 600.0);
    EXPECT_GE(chart.RateTop, 100.0);
    const int plotWidth = static_cast<int>(chart.PlotRight - chart.PlotLeft);
    EXPECT_GT(ColumnsWith(Blue, 0, 600), plotWidth * 9 / 10);
    for (int x = static_cast<int>(chart.X(10)); x < chart.X(590); x += 37) {
        SCOPED_TRACE(x);
        EXPECT_EQ(FirstRowInColumn(x, Blue), Row(100));
    }
    EXPECT_EQ(ColumnsWith(Red, 0, 290), 0);
    EXPECT_GT(ColumnsWith(Red, 310, 590), plotWidth * 4 / 10);
    EXPECT_EQ(FirstRowInColumn(static_cast<int>(chart.X(450)), Red), Row(20));
}

TEST_F(RateChartTest, TheRateAxisScalesToTheDataAndTheRangeOfACompressedColumnShows) {
    // A day at 50 counts/s with one second of 1000: far fewer pixels than seconds.
    for (size_t s = 0; s < CountRateHistory::DaySeconds; ++s) history.Append({s == 43200 ? 1000u : 50u, None});
    Draw();
    EXPECT_GT(chart.RateTop, 1000.0);
    EXPECT_LT(chart.RateTop, 1500.0);
    const int spike = static_cast<int>(std::lround(chart.X(43200.5)));
    int reached = std::numeric_limits<int>::max();
    for (int x = spike - 2; x <= spike + 2; ++x) {
        const int top = FirstRowInColumn(x, qRgb(0xB0, 0xD8, 0xFF));  // the light band behind the mean
        if (top >= 0) reached = std::min(reached, top);
    }
    EXPECT_LE(reached, Row(1000) + 1);

    history.Clear();
    for (int s = 0; s < 120; ++s) history.Append({0, None});
    Draw();
    EXPECT_GT(chart.RateTop, 0.0);  // all zero still has a scale
    EXPECT_EQ(FirstRowInColumn(static_cast<int>(chart.X(60)), Blue), Row(0));
}

TEST_F(RateChartTest, AShortRunFillsTheFirstMinuteFromTheLeft) {
    for (int s = 0; s < 20; ++s) history.Append({10, None});
    Draw();
    EXPECT_EQ(chart.SpanSeconds, RateChartRenderer::MinSpanSeconds);
    EXPECT_GT(ColumnsWith(Blue, 1, 19), 0);
    EXPECT_EQ(ColumnsWith(Blue, 21, 60), 0);

    history.Clear();
    Draw();  // nothing yet: axes only
    EXPECT_EQ(ColumnsWith(Blue, 0, 60), 0);
    history.Append({10, 5.0f});
    Draw();  // one second is one point of each trace
    const int x = static_cast<int>(std::lround(chart.X(0.5)));
    EXPECT_GT(CountInColumn(x, Blue) + CountInColumn(x, Red), 0);
}

TEST(TimeAxisUnitTest, SecondsThenMinutesThenHours) {
    const struct {
        double span;
        std::string unit;
    } cases[] = {{60, "s"}, {120, "s"}, {121, "min"}, {7200, "min"}, {7201, "h"}, {3 * 86400, "h"}};
    for (const auto& c : cases) EXPECT_EQ(TimeAxisUnitFor(c.span).name, c.unit) << c.span;
}

}  // namespace
