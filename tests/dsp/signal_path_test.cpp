#include <gtest/gtest.h>

#include <vector>

#include "dsp/acquisition_state.h"
#include "dsp/buffer_processing.h"
#include "dsp/signal_path.h"

namespace {

std::vector<StereoFrame> ConstantFrames(int16_t left) {
    return std::vector<StereoFrame>(BufferFrames, StereoFrame{left, 0});
}

}  // namespace

TEST(LowPass, ConstantInputSettlesThreeBelowAfterTheSecondPass) {
    SignalPath path;
    PulseSettings settings;  // LPF_Hz 20000 at 44100
    auto frames = ConstantFrames(1000);

    // The first pass alone: run it through a path whose second pass we can't see, by hand.
    const long double fs = 44100.0f, l = 20000.0f;
    const long double a = fs / (fs + l), b = l / (l + fs);
    int16_t y = 0;
    const int16_t firstPass[] = {312, 526, 673, 775, 845, 893};
    for (int16_t expected : firstPass) {
        y = LowPassStep(a, b, y, 1000);
        EXPECT_EQ(y, expected);
    }

    path.TakeLeftChannel(frames.data(), BufferFrames);
    path.Filter(settings, true, BufferFrames);
    EXPECT_EQ(path.LeftSamples[0], 1000) << "sample 0 keeps its raw value";
    for (int i = 1; i < BufferFrames; ++i) ASSERT_EQ(path.LeftSamples[i], 997) << i;
    EXPECT_EQ(path.FilteredSamples[0], 997);

    auto negative = ConstantFrames(-1000);
    path.TakeLeftChannel(negative.data(), BufferFrames);
    path.Filter(settings, true, BufferFrames);
    EXPECT_EQ(path.LeftSamples[BufferFrames - 1], -997);
}

TEST(LowPass, FilterOffLeavesTheSignalButStillCarriesTheState) {
    SignalPath path;
    PulseSettings settings;
    auto frames = ConstantFrames(1000);
    path.TakeLeftChannel(frames.data(), BufferFrames);
    path.Filter(settings, false, BufferFrames);
    EXPECT_EQ(path.LeftSamples[BufferFrames - 1], 1000);
    EXPECT_EQ(path.FilteredSamples[BufferFrames - 1], 997);
}

TEST(LowPass, ZeroCornerHoldsThePreviousOutput) {
    SignalPath path;
    PulseSettings settings;
    settings.LpfHz = 0;
    auto frames = ConstantFrames(1234);
    path.TakeLeftChannel(frames.data(), BufferFrames);
    path.Filter(settings, true, BufferFrames);
    EXPECT_EQ(path.LeftSamples[0], 1234);
    for (int i = 1; i < BufferFrames; ++i) ASSERT_EQ(path.LeftSamples[i], 0);
}

TEST(LowPass, PreviousBufferIsKeptAsItWasProcessed) {
    SignalPath path;
    PulseSettings settings;
    auto first = ConstantFrames(1000);
    auto second = ConstantFrames(5);
    path.TakeLeftChannel(first.data(), BufferFrames);
    path.Filter(settings, true, BufferFrames);
    path.TakeLeftChannel(second.data(), BufferFrames);
    EXPECT_EQ(path.PrevLeftSamples[0], 1000);
    EXPECT_EQ(path.PrevLeftSamples[1], 997);
    EXPECT_EQ(path.LeftSamples[1], 5);
}

TEST(BufferTime, WholeBuffersGiveExactTimesOverDays) {
    // A sum of 0.1 s steps in single precision read 3601.16 s after an hour and drifted 2.6 % in 72 h.
    AcquisitionState state;
    for (int i = 0; i < 10; ++i) AdvanceBufferClock(state);
    EXPECT_EQ(state.TotalTime(), 1.0);
    EXPECT_EQ(state.SecondTimer(), 1.0);
    for (int i = 10; i < 36000; ++i) AdvanceBufferClock(state);
    EXPECT_EQ(state.TotalTime(), 3600.0);
    state.Buffers = 72 * 36000;
    EXPECT_EQ(state.TotalTime(), 259200.0);
    state.Buffers = 36001;
    EXPECT_EQ(state.TotalTime(), 3600.1);
}

TEST(LowPass, HandEditedNegativeCornerStaysWithinTheSampleRange) {
    // -20000 Hz gives weights above 1 and below 0; -44100 Hz divides by zero. Neither may convert
    // an out-of-range value into a sample.
    for (float corner : {-20000.0f, -44100.0f, -1e9f}) {
        SignalPath path;
        PulseSettings settings;
        settings.LpfHz = corner;
        auto frames = ConstantFrames(30000);
        for (int buffer = 0; buffer < 3; ++buffer) {
            path.TakeLeftChannel(frames.data(), BufferFrames);
            path.Filter(settings, true, BufferFrames);
        }
        for (int i = 0; i < BufferFrames; ++i) {
            ASSERT_GE(path.LeftSamples[i], -32768) << corner;
            ASSERT_LE(path.LeftSamples[i], 32767) << corner;
        }
    }
}

TEST(Clipping, ABufferTouchingEitherEndOfTheRangeIsClipped) {
    struct Case {
        int at;          // where the extreme sample sits; -1 for none
        int16_t value;
        bool clipped;
    };
    // Every position of a vector lane and of the tail past the last whole lane.
    for (const Case c : {Case{-1, 0, false}, Case{0, 32767, true}, Case{17, -32768, true}, Case{4409, 32767, true},
                         Case{4400, -32768, true}, Case{200, 32766, false}, Case{200, -32767, false}}) {
        std::vector<int16_t> samples(BufferFrames, 100);
        if (c.at >= 0) samples[c.at] = c.value;
        EXPECT_EQ(TouchesSampleLimit(samples.data()), c.clipped) << c.at << " " << c.value;
    }
}

TEST(Clipping, TheSignalPathCountsClippedBuffers) {
    SignalPath path;
    AcquisitionState state;
    std::vector<StereoFrame> frames(BufferFrames, StereoFrame{0, 32767});
    ProcessCapturedBuffer(frames.data(), path, state, PulseSettings{}, false);
    EXPECT_EQ(state.ClippedBuffers, 0u) << "the right channel does not count";
    frames[1234].left = -32768;
    ProcessCapturedBuffer(frames.data(), path, state, PulseSettings{}, false);
    ProcessCapturedBuffer(frames.data(), path, state, PulseSettings{}, true);
    EXPECT_EQ(state.ClippedBuffers, 2u);
}
