#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

#include "dsp/pulse_detector.h"

namespace {

using Samples = std::vector<int16_t>;

// Straight line from (from, fromValue) to (to, toValue), both ends included.
void Ramp(Samples& s, int from, int to, int fromValue, int toValue) {
    for (int i = from; i <= to; ++i)
        s[i] = static_cast<int16_t>(fromValue + (toValue - fromValue) * (i - from) / (to - from));
}

// A triangular pulse on a flat baseline: the minimum (last baseline sample) at `minimum`, the
// maximum `rise` samples later, then back down to the baseline over the same length.
void Pulse(Samples& s, int minimum, int rise, int height, int baseline = 0) {
    Ramp(s, minimum, minimum + rise, baseline, baseline + height);
    Ramp(s, minimum + rise, minimum + 2 * rise, baseline + height, baseline);
}

struct DetectorCase {
    const char* name;
    std::function<void(Samples&, PulseSettings&, AcquisitionState&)> setUp;
    uint32_t pulses;                 // accepted
    std::optional<int> histogrammed;  // the one channel counted, if any
    float windowPulses = 0;
};

void SetCalibration(AcquisitionState& state, float emin, float emax, float e1 = 0, float e2 = 1000) {
    state.CalCh1 = 0;
    state.CalCh2 = 1000;
    state.CalE1 = e1;
    state.CalE2 = e2;
    state.ActEmin = emin;
    state.ActEmax = emax;
}

// The worked example: a minimum of 8 at sample 195, sample 190 holding 10, a maximum of 58 at 200.
void WorkedExample(Samples& s) {
    std::fill(s.begin(), s.end(), 10);
    const int16_t descent[] = {10, 10, 9, 9, 8, 8};
    std::copy(std::begin(descent), std::end(descent), s.begin() + 190);
    Ramp(s, 195, 200, 8, 58);
    s[201] = 30;
}

// Default settings: rise 5..25 samples, channel 6 and up, gain shift 0.
const std::vector<DetectorCase> Cases = {
    {"RiseAtMinimumIsAccepted", [](Samples& s, auto&, auto&) { Pulse(s, 1000, 5, 100); }, 1, 100},
    {"RiseOneShorterIsDropped", [](Samples& s, auto&, auto&) { Pulse(s, 1000, 4, 100); }, 0, {}},
    {"RiseAtMaximumIsAccepted", [](Samples& s, auto&, auto&) { Pulse(s, 1000, 25, 100); }, 1, 100},
    {"RiseOneLongerIsDropped", [](Samples& s, auto&, auto&) { Pulse(s, 1000, 26, 100); }, 0, {}},
    {"ChannelEqualToThresholdIsAccepted", [](Samples& s, auto&, auto&) { Pulse(s, 1000, 5, 6); }, 1, 6},
    {"ChannelBelowThresholdIsDropped", [](Samples& s, auto&, auto&) { Pulse(s, 1000, 5, 5); }, 0, {}},
    // The baseline sinks by 10 over the rise length before the minimum.
    {"NoCorrectionAtTwiceTheLongestRise",
     [](Samples& s, auto&, auto&) {
         std::fill(s.begin(), s.end(), 10);
         Ramp(s, 30, 40, 10, 0);
         Pulse(s, 40, 10, 100);  // maximum at 50
     },
     1, 100},
    {"CorrectionOneSampleLater",
     [](Samples& s, auto&, auto&) {
         std::fill(s.begin(), s.end(), 10);
         Ramp(s, 31, 41, 10, 0);
         Pulse(s, 41, 10, 100);  // maximum at 51: s[31] - s[41] = 10 is added
     },
     1, 110},
    // 5, 3, 3, 7 and 9, 9, 4: the rise counts from the second 3 to the second 9; only 4 is allowed.
    {"FlatBottomAndTopTakeTheirLastSample",
     [](Samples& s, PulseSettings& settings, auto&) {
         settings.MinPulseDuration = settings.MaxPulseDuration = 4;
         std::fill(s.begin(), s.end(), 5);
         const int16_t shape[] = {5, 3, 3, 7, 8, 9, 9, 4};
         std::copy(std::begin(shape), std::end(shape), s.begin() + 500);
     },
     1, 8},  // 9 - 3, plus s[498] - s[502] = 2
    {"WorkedExampleAtGainShift0", [](Samples& s, auto&, auto&) { WorkedExample(s); }, 1, 52},
    {"WorkedExampleAtGainShift2",
     [](Samples& s, PulseSettings& settings, auto&) {
         WorkedExample(s);
         settings.GainShift = 2;
     },
     1, 13},
    {"WorkedExampleAtGainShift4IsBelowThreshold",
     [](Samples& s, PulseSettings& settings, auto&) {
         WorkedExample(s);
         settings.GainShift = 4;
     },
     0, {}},
    {"GainShift5Height100",
     [](Samples& s, PulseSettings& settings, auto&) {
         settings.GainShift = 5;
         settings.MinPulseHeight = -5;
         Pulse(s, 1000, 10, 100);
     },
     1, 3},
    // A baseline rising into the minimum makes the correction negative: 19 - 10 + (0 - 10) = -1.
    {"GainShift5HeightMinus1IsCountedButNotHistogrammed",
     [](Samples& s, PulseSettings& settings, auto&) {
         settings.GainShift = 5;
         settings.MinPulseHeight = -5;
         const int16_t shape[] = {0, 3, 6, 9, 12, 10, 12, 14, 16, 18, 19, 0};
         std::copy(std::begin(shape), std::end(shape), s.begin() + 995);
     },
     1, {}},
    {"ChannelBeyond1023IsCountedButNotHistogrammed",
     [](Samples& s, auto&, AcquisitionState& state) {
         SetCalibration(state, 1000, 2000);
         Pulse(s, 1000, 10, 1500);
     },
     1, {}, 1},
    // Before any minimum the rise counts from index 0 with value 0, not with sample 0's value.
    {"MaximumBeforeTheFirstMinimum", [](Samples& s, auto&, auto&) { Ramp(s, 0, 10, 100, 200); }, 1, 200},
    {"WindowBoundsAreInclusive",
     [](Samples& s, auto&, AcquisitionState& state) {
         SetCalibration(state, 100, 100);
         Pulse(s, 1000, 10, 100);
     },
     1, 100, 1},
    {"WindowBelowTheChannel",
     [](Samples& s, auto&, AcquisitionState& state) {
         SetCalibration(state, 0, 99.9f);  // 99.9 truncates to 99
         Pulse(s, 1000, 10, 100);
     },
     1, 100, 0},
    {"ReversedWindowCountsNothing",
     [](Samples& s, auto&, AcquisitionState& state) {
         SetCalibration(state, 200, 50);
         Pulse(s, 1000, 10, 100);
     },
     1, 100, 0},
    {"SpanTruncatingToZeroLeavesTheWindowCount",
     [](Samples& s, auto&, AcquisitionState& state) {
         SetCalibration(state, -1e6f, 1e6f, 100, 100.5f);
         Pulse(s, 1000, 10, 100);
     },
     1, 100, 0},
    {"NegativeSpanOfOneKeV",
     [](Samples& s, auto&, AcquisitionState& state) {
         SetCalibration(state, -50, -150, 101, 100);
         state.CalCh2 = 1;  // 1 channel per -1 keV: the window is channels 50..150
         Pulse(s, 1000, 10, 100);
     },
     1, 100, 1},
};

void PrintTo(const DetectorCase& c, std::ostream* os) { *os << c.name; }

class DetectorTable : public ::testing::TestWithParam<DetectorCase> {};

TEST_P(DetectorTable, CountsTheExpectedPulse) {
    const DetectorCase& c = GetParam();
    Samples samples(BufferFrames, 0);
    PulseSettings settings;
    AcquisitionState state;
    c.setUp(samples, settings, state);
    state.WindowPulses = 0;

    DetectPulses(samples.data(), state, settings);

    EXPECT_EQ(state.TotalPulses, c.pulses);
    EXPECT_EQ(state.SecondPulses, c.pulses);
    const auto histogrammed = std::accumulate(state.Histogram.begin(), state.Histogram.end(), int64_t{0});
    EXPECT_EQ(histogrammed, c.histogrammed ? 1 : 0);
    if (c.histogrammed) {
        EXPECT_EQ(state.Histogram[*c.histogrammed], 1);
    }
    EXPECT_EQ(state.WindowPulses, c.windowPulses);
}

INSTANTIATE_TEST_SUITE_P(Detector, DetectorTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Detector, ReferencePulseTakesMaximaFrom101To4309) {
    const int baseline = 7;
    for (int maximum : {100, 101, 4309, 4310}) {
        Samples s(BufferFrames, baseline);
        Pulse(s, maximum - 10, 10, 500, baseline);
        AcquisitionState state;
        DetectPulses(s.data(), state, PulseSettings{});
        ASSERT_EQ(state.TotalPulses, 1u) << maximum;
        const bool inside = maximum == 101 || maximum == 4309;
        for (int j = 0; j < RefPulseStorage; ++j) {
            const double expected = inside && j < RefPulseLength ? s[maximum - 100 + j] : 0.0;
            ASSERT_EQ(state.RefPulseSum[j], expected) << "maximum " << maximum << ", entry " << j;
        }
    }
}

TEST(Detector, NothingCarriesOverFromTheLastBuffer) {
    // The first buffer ends on a minimum; the second is measured from index 0 and value 0 again.
    Samples first(BufferFrames, 50);
    first[BufferFrames - 3] = 0;
    Samples second(BufferFrames, 0);
    Ramp(second, 0, 10, 100, 200);
    AcquisitionState state;
    DetectPulses(first.data(), state, PulseSettings{});
    DetectPulses(second.data(), state, PulseSettings{});
    DetectPulses(second.data(), state, PulseSettings{});
    EXPECT_EQ(state.Histogram[200], 2);
    EXPECT_EQ(state.TotalPulses, 2u);
}

TEST(Detector, CountersAccumulateOverPulsesAndCalls) {
    Samples s(BufferFrames, 0);
    for (int k = 0; k < 40; ++k) Pulse(s, 100 + 100 * k, 8, 50 + 10 * k);
    AcquisitionState state;
    SetCalibration(state, 100, 199);  // channels 100..199: pulses k = 5..14
    for (int call = 0; call < 3; ++call) DetectPulses(s.data(), state, PulseSettings{});
    EXPECT_EQ(state.TotalPulses, 120u);
    EXPECT_EQ(state.SecondPulses, 120u);
    EXPECT_EQ(state.WindowPulses, 30u);
    for (int k = 0; k < 40; ++k) EXPECT_EQ(state.Histogram[50 + 10 * k], 3) << k;
    EXPECT_EQ(state.RefPulseSum[100], 3.0 * (40 * 50 + 10 * 39 * 40 / 2));
}

TEST(Detector, CountersGoOnPastThirtyTwoBitsAndFloatPrecision) {
    // A run of days: a channel past 2^31 and 2^32, a window count past 2^24 where a float stops growing.
    Samples s(BufferFrames, 0);
    Pulse(s, 1000, 8, 100);
    Pulse(s, 2000, 8, 200);
    AcquisitionState state;
    SetCalibration(state, 50, 150);
    state.Histogram[100] = INT32_MAX;
    state.Histogram[200] = ChannelCount{1} << 32;
    state.WindowPulses = uint64_t{1} << 24;
    DetectPulses(s.data(), state, PulseSettings{});
    EXPECT_EQ(state.Histogram[100], ChannelCount{INT32_MAX} + 1);
    EXPECT_EQ(state.Histogram[200], (ChannelCount{1} << 32) + 1);
    EXPECT_EQ(state.WindowPulses, (uint64_t{1} << 24) + 1);
}

}  // namespace
