#pragma once
#include <array>
#include <cstdint>

#include "dsp/capture_format.h"
#include "dsp/pulse_settings.h"

// The left channel of each buffer on its way to the detector: copied out of the capture frames,
// low-pass filtered, and replaced by the filtered signal while the filter is switched on.
// The window's buffer cycle and the command-line tool both run exactly this code.
struct SignalPath {
    std::array<int16_t, CaptureCapacityFrames> LeftSamples{};      // detection signal of this buffer
    std::array<int16_t, CaptureCapacityFrames> FilteredSamples{};  // low-pass output; last entry carries over
    std::array<int16_t, CaptureCapacityFrames> PrevLeftSamples{};  // the previous buffer's detection signal

    // Remembers the previous buffer's signal, then takes the left samples of the new frames.
    void TakeLeftChannel(const StereoFrame* frames, int n);

    // Runs the low-pass over LeftSamples[0..n) and, with the filter on, replaces samples 1..n-1.
    void Filter(const PulseSettings& settings, bool filterOn, int n);
};

// One output of the first-order RC low-pass: a·previous + b·input in extended precision,
// truncated toward zero to a 16-bit sample.
int16_t LowPassStep(long double a, long double b, int16_t previous, int16_t input);
