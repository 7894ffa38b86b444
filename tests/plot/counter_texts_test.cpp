// The counter line and the rates under it: read from the counters once per spectrum draw.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "dsp/count_rates.h"
#include "plot/counter_texts.h"

namespace {

class CounterTextsTest : public ::testing::Test {
protected:
    // What the spectrum view does after each draw.
    void Read() { texts = ComposeCounterTexts(state, ReadCountRates(state), calibrationInUse); }

    std::unique_ptr<AcquisitionState> stateStorage = std::make_unique<AcquisitionState>();
    AcquisitionState& state = *stateStorage;
    bool calibrationInUse = false;
    CounterTexts texts;
};

TEST_F(CounterTextsTest, CounterTexts) {
    state.TotalPulses = 1234;
    state.Buffers = 25;
    state.WindowPulses = 50;
    state.ActBckg = 4;
    state.ActSlope = 0.5f;
    calibrationInUse = true;
    Read();
    EXPECT_EQ(texts.totalPulses, "TotalPulses: 1234");
    EXPECT_EQ(texts.avgCountSpeed.value_or(""), "AvgCountSpeed: 493.600 [1/s]");
    EXPECT_EQ(texts.windowCps.value_or(""), "cps: 20.000 [1/s]");
    EXPECT_FLOAT_EQ(state.WindowCps, 20.0f);
    EXPECT_EQ(texts.totalTime, "TotalTime: 2.5 [s]");
    EXPECT_EQ(texts.activity, "A = 8.000 [Bq]");
    EXPECT_TRUE(texts.activityBoxVisible);

    // Right after a clear the rates keep their texts; the activity uses the previous rate.
    state.TotalPulses = 0;
    state.Buffers = 0;
    state.WindowPulses = 0;
    calibrationInUse = false;
    Read();
    EXPECT_EQ(texts.totalPulses, "TotalPulses: 0");
    EXPECT_FALSE(texts.avgCountSpeed);
    EXPECT_FALSE(texts.windowCps);
    EXPECT_EQ(texts.totalTime, "TotalTime: 0.0 [s]");
    EXPECT_EQ(texts.activity, "A = 8.000 [Bq]");
    EXPECT_FALSE(texts.activityBoxVisible);
}

TEST_F(CounterTextsTest, RatesShowFromTheFirstBufferOn) {
    // One buffer is 0.1 s; the rates used to wait for a second one.
    state.TotalPulses = 3;
    state.WindowPulses = 1;
    state.Buffers = 1;
    Read();
    EXPECT_EQ(texts.avgCountSpeed.value_or(""), "AvgCountSpeed: 30.000 [1/s]");
    EXPECT_EQ(texts.windowCps.value_or(""), "cps: 10.000 [1/s]");
    EXPECT_EQ(texts.totalTime, "TotalTime: 0.1 [s]");
}

struct SecondCase {
    uint64_t buffers;
    uint32_t pulses;
    const char* text;  // nullptr: no readout
};
void PrintTo(const SecondCase& c, std::ostream* os) { *os << "buffers " << c.buffers << " pulses " << c.pulses; }

class OneSecondReadout : public CounterTextsTest, public ::testing::WithParamInterface<SecondCase> {};

TEST_P(OneSecondReadout, FiresInsideTheWindowOrAfterAGap) {
    const SecondCase& c = GetParam();
    state.SecondBuffers = c.buffers;
    state.SecondPulses = c.pulses;
    Read();
    if (c.text) {
        EXPECT_EQ(texts.lastSecCountSpeed.value_or(""), c.text);
        EXPECT_EQ(state.SecondBuffers, 0u);
        EXPECT_EQ(state.SecondPulses, 0u);
    } else {
        EXPECT_FALSE(texts.lastSecCountSpeed);
        EXPECT_EQ(state.SecondBuffers, c.buffers);
        EXPECT_EQ(state.SecondPulses, c.pulses);
    }
}

INSTANTIATE_TEST_SUITE_P(, OneSecondReadout,
                         ::testing::Values(SecondCase{9, 7, nullptr}, SecondCase{10, 7, "LastSecCountSpeed: 7 [1/s]"},
                                           // after the scope views: the rate over the whole gap
                                           SecondCase{11, 11, "LastSecCountSpeed: 10 [1/s]"},
                                           SecondCase{40, 100, "LastSecCountSpeed: 25 [1/s]"}));

}  // namespace
