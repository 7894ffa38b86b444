// The signal path skips the low-pass while the filter is off. These runs compare it, buffer by
// buffer, with a path that filters every buffer in full.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "capture/pulse_synth.h"
#include "dsp/acquisition_state.h"
#include "dsp/buffer_processing.h"
#include "dsp/pulse_detector.h"

namespace {

// Filters every buffer in full, whether the filter is on or off.
struct AlwaysFilteredPath {
    std::vector<int16_t> left = std::vector<int16_t>(BufferFrames);
    std::vector<int16_t> filtered = std::vector<int16_t>(BufferFrames);

    void Process(const StereoFrame* frames, const PulseSettings& settings, bool filterOn) {
        const long double fs = settings.SampleRate, lpf = settings.LpfHz;
        const long double a = fs / (fs + lpf), b = lpf / (lpf + fs);
        for (int i = 0; i < BufferFrames; ++i) left[i] = frames[i].left;
        for (int pass = 0; pass < 2; ++pass) {
            int16_t y = filtered[BufferFrames - 1];
            for (int i = 0; i < BufferFrames; ++i) y = filtered[i] = LowPassStep(a, b, y, left[i]);
        }
        if (filterOn)
            for (int i = 1; i < BufferFrames; ++i) left[i] = filtered[i];
    }
};

enum class Source { Pulses, PulsesAt1000, Constant1000, Silence };

struct Step {
    Source source;
    bool filterOn;
    float lpfHz;
};

class SignalSource {
public:
    explicit SignalSource(uint64_t seed) : synth_(seed) {}
    const std::vector<StereoFrame>& Next(Source source) {
        synth_.Generate(frames_.data(), BufferFrames);
        for (StereoFrame& f : frames_) {
            if (source == Source::PulsesAt1000) f.left = static_cast<int16_t>(f.left + 1000);
            if (source == Source::Constant1000) f.left = 1000;
            if (source == Source::Silence) f.left = 0;
        }
        return frames_;
    }

private:
    PulseSynth synth_;
    std::vector<StereoFrame> frames_ = std::vector<StereoFrame>(BufferFrames);
};

// Runs both paths over the steps; every buffer's detection signal and the final spectra must agree.
void ExpectSameAsAlwaysFiltering(const std::vector<Step>& steps, uint64_t seed) {
    SignalSource source(seed);
    SignalPath path;
    AlwaysFilteredPath reference;
    AcquisitionState state, referenceState;
    PulseSettings settings;
    for (size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        settings.LpfHz = step.lpfHz;
        const auto& frames = source.Next(step.source);
        ProcessCapturedBuffer(frames.data(), path, state, settings, step.filterOn);
        reference.Process(frames.data(), settings, step.filterOn);
        DetectPulses(reference.left.data(), referenceState, settings);
        for (int i = 0; i < BufferFrames; ++i)
            ASSERT_EQ(path.LeftSamples[i], reference.left[i]) << "buffer " << k << ", sample " << i;
    }
    EXPECT_EQ(path.CarriedOutput(), reference.filtered[BufferFrames - 1]);
    EXPECT_EQ(state.Histogram, referenceState.Histogram);
    EXPECT_EQ(state.TotalPulses, referenceState.TotalPulses);
    EXPECT_EQ(state.RefPulseSum, referenceState.RefPulseSum);
    EXPECT_GT(state.TotalPulses, 0u);
}

std::vector<Step> Repeat(std::vector<Step> steps, Step step, int count) {
    steps.insert(steps.end(), count, step);
    return steps;
}

TEST(FilterSwitch, SwitchedOnMidRun) {
    auto steps = Repeat({}, {Source::Pulses, false, 20000}, 30);
    steps = Repeat(steps, {Source::Pulses, true, 20000}, 20);
    steps = Repeat(steps, {Source::Pulses, false, 20000}, 5);
    steps = Repeat(steps, {Source::Pulses, true, 3000}, 5);
    ExpectSameAsAlwaysFiltering(steps, 1);
}

// A 0 Hz corner holds the value carried in from the last buffer filtered at another corner.
TEST(FilterSwitch, ZeroCornerSwitchedOnAfterAnOffStretch) {
    auto steps = Repeat({}, {Source::PulsesAt1000, false, 20000}, 10);
    steps = Repeat(steps, {Source::Pulses, false, 0}, 3);
    steps = Repeat(steps, {Source::Pulses, true, 0}, 3);
    steps = Repeat(steps, {Source::Pulses, true, 20000}, 3);
    ExpectSameAsAlwaysFiltering(steps, 2);
}

// A noiseless constant input keeps whatever start value lies within a few steps of it.
TEST(FilterSwitch, NoiselessInputSwitchedOnAfterAnOffStretch) {
    auto steps = Repeat({}, {Source::PulsesAt1000, false, 20000}, 10);
    steps = Repeat(steps, {Source::Constant1000, true, 20000}, 3);
    steps = Repeat(steps, {Source::PulsesAt1000, false, 20000}, 3);
    steps = Repeat(steps, {Source::Constant1000, false, 20000}, 3);
    steps = Repeat(steps, {Source::Constant1000, true, 20000}, 3);
    steps = Repeat(steps, {Source::Pulses, true, 100}, 3);
    ExpectSameAsAlwaysFiltering(steps, 3);
}

TEST(FilterSwitch, RandomSwitchingOfFilterCornerAndSignal) {
    const float corners[] = {20000, 5000, 1000, 100, 0, 1e9f};
    const Source sources[] = {Source::Pulses, Source::PulsesAt1000, Source::Constant1000, Source::Silence};
    for (uint64_t seed = 10; seed < 14; ++seed) {
        std::mt19937_64 random(seed);
        std::uniform_int_distribution<int> pick(0, 99);
        Step step{Source::Pulses, false, 20000};
        std::vector<Step> steps;
        for (int k = 0; k < 200; ++k) {
            if (pick(random) < 15) step.filterOn = !step.filterOn;
            if (pick(random) < 10) step.lpfHz = corners[pick(random) % 6];
            if (pick(random) < 10) step.source = sources[pick(random) % 4];
            steps.push_back(step);
        }
        SCOPED_TRACE("seed " + std::to_string(seed));
        ExpectSameAsAlwaysFiltering(steps, seed);
    }
}

}  // namespace
