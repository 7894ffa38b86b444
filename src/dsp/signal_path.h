#pragma once
#include <array>
#include <cstdint>

#include "dsp/capture_format.h"
#include "dsp/pulse_settings.h"

// The left channel of each buffer on its way to the detector: copied out of the capture frames,
// low-pass filtered, and replaced by the filtered signal while the filter is switched on.
// The window's buffer cycle and the command-line tool both run exactly this code.
//
// While the filter is off the filtered signal is not needed, only the value it carries into the
// next buffer, and that value is settled late: see Filter.
struct SignalPath {
    std::array<int16_t, CaptureCapacityFrames> LeftSamples{};      // detection signal of this buffer
    std::array<int16_t, CaptureCapacityFrames> FilteredSamples{};  // low-pass output; last entry carries over
    std::array<int16_t, CaptureCapacityFrames> PrevLeftSamples{};  // the previous buffer's detection signal

    // Remembers the previous buffer's signal, then takes the left samples of the new frames.
    void TakeLeftChannel(const StereoFrame* frames, int n);

    // Runs the low-pass over LeftSamples[0..n) and, with the filter on, replaces samples 1..n-1.
    // The first of its two passes only supplies the start value of the second.
    //
    // Most buffers forget the start value within a few dozen samples. Then one pass from there,
    // and a short one up to there, give exactly the second pass. With the filter off such a buffer
    // is not filtered at all: its carried value depends on that buffer alone, and is worked out
    // from it only if a later buffer needs it. FilteredSamples then holds older values, but every
    // later buffer comes out exactly as if every buffer had been filtered in full.
    void Filter(const PulseSettings& settings, bool filterOn, int n);

    // The value the low-pass carries into the next buffer (FilteredSamples[n - 1] once settled).
    int16_t CarriedOutput();

private:
    // A carried value not yet worked out: the first pass of the buffer it belongs to reaches
    // `value` at sample `from` whatever it starts from, so the rest of that pass gives it.
    struct LateCarry {
        bool pending = false;
        bool inPrevious = false;  // the buffer has moved on to PrevLeftSamples
        int from = 0;
        int16_t value = 0;
        long double a = 0, b = 0;
        int n = 0;
    };

    int FirstSampleIndependentOfStart(long double a, long double b, int n, int16_t& value) const;
    void SettleCarry();
    LateCarry lateCarry_;
};

// Whether any of a buffer's BufferFrames samples sits at either end of the 16-bit range. A pulse cut off there by the
// sound card was measured too low and counted in the wrong channel: the input level is too high.
bool TouchesSampleLimit(const int16_t* samples);

// One output of the first-order RC low-pass: a·previous + b·input in extended precision,
// truncated toward zero to a 16-bit sample.
int16_t LowPassStep(long double a, long double b, int16_t previous, int16_t input);
