// The count-rate window over a scripted buffer cycle: the history the cycle feeds (with and without
// an activity window in force), the chart drawn from it, the CSV it saves, and Clear.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "files/temp_folder.h"
#include "ui/count_rate/count_rate_window.h"
#include "ui/main_window_fixture.h"

namespace {

using CountRateWindowTest = MainWindowFixture;

TEST_F(CountRateWindowTest, ChartsAndSavesTheSecondsOfTheCycleAndClearEmptiesIt) {
    auto second = [this](const std::vector<int>& heights) {
        for (int b = 0; b < CountRateHistory::BuffersPerSecond; ++b) Cycle(Pulses(heights));
    };
    second({500, 600, 700});
    // One keV per channel; the window takes the pulses from 550 keV up.
    Form1->State.CalCh2 = 1000;
    Form1->State.CalE2 = 1000;
    Form1->State.ActEmin = 550;
    Form1->State.ActEmax = 2000;
    Form1->CheckBox5->setChecked(true);
    second({500, 600, 700, 800, 900});
    Form1->State.ActEmax = 0;  // an empty window is none
    second({500});
    for (int b = 0; b < 5; ++b) Cycle(Pulses({500}));  // half a second: no entry yet

    const auto entries = Form1->RateHistory.Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].counts, 30u);
    EXPECT_TRUE(std::isnan(entries[0].windowCounts));
    EXPECT_EQ(entries[1].counts, 50u);
    EXPECT_EQ(entries[1].windowCounts, 40.0f);
    EXPECT_EQ(entries[2].counts, 10u);
    EXPECT_TRUE(std::isnan(entries[2].windowCounts));

    Form1->CountRate1->trigger();
    CountRateWindow* window = Form1->FormCountRate;
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), "Count rate");
    EXPECT_EQ(window->Picture().size(), window->size());
    EXPECT_EQ(window->Chart().SpanSeconds, 60.0) << "the first minute at least";
    EXPECT_GE(window->Chart().RateTop, 50.0);

    TempFolder folder;
    const std::string path = folder.File("rate.csv");
    window->AskSaveFileName = [&](const QString& filter) {
        EXPECT_EQ(filter, "CSV file (*.csv)");
        return QFile::decodeName(path.c_str());
    };
    ASSERT_EQ(window->actions().size(), 1);
    EXPECT_EQ(window->SaveCsv1->text(), "Save as CSV...");
    window->SaveCsv1->trigger();
    EXPECT_EQ(ReadText(path),
              "seconds since start,counts per second,window counts per second\r\n"
              "1,30,\r\n2,50,40\r\n3,10,\r\n");

    QTest::mouseClick(Form1->Button8, Qt::LeftButton);
    EXPECT_EQ(Form1->RateHistory.Seconds(), 0u);
    for (int b = 0; b < 10; ++b) Cycle(Pulses({500, 600}));
    ASSERT_EQ(Form1->RateHistory.Seconds(), 1u);
    EXPECT_EQ(Form1->RateHistory.Entries()[0].counts, 20u) << "the half second before Clear is gone";
}

TEST_F(CountRateWindowTest, RedrawsOnlyWhileShown) {
    Form1->CountRate1->trigger();
    CountRateWindow* window = Form1->FormCountRate;
    window->hide();
    for (int b = 0; b < 730; ++b) Cycle();
    QTest::qWait(1200);
    EXPECT_EQ(window->Chart().SpanSeconds, 60.0) << "no draw while hidden";
    window->show();
    EXPECT_EQ(window->Chart().SpanSeconds, 73.0) << "drawn again on showing";
}

}  // namespace
