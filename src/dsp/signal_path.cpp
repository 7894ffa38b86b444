#include "dsp/signal_path.h"

void SignalPath::TakeLeftChannel(const StereoFrame* frames, int n) {
    for (int i = 0; i < n; ++i) {
        PrevLeftSamples[i] = LeftSamples[i];
        LeftSamples[i] = frames[i].left;
    }
}

int16_t LowPassStep(long double a, long double b, int16_t previous, int16_t input) {
    return static_cast<int16_t>(a * previous + b * input);
}

void SignalPath::Filter(const PulseSettings& settings, bool filterOn, int n) {
    const long double fs = settings.SampleRate;
    const long double lpf = settings.LpfHz;
    const long double a = fs / (fs + lpf);
    const long double b = lpf / (lpf + fs);

    // Two passes: the first only supplies the start value, so the buffer is filtered as if it repeated.
    for (int pass = 0; pass < 2; ++pass) {
        FilteredSamples[0] = LowPassStep(a, b, FilteredSamples[n - 1], LeftSamples[0]);
        for (int i = 1; i < n; ++i) FilteredSamples[i] = LowPassStep(a, b, FilteredSamples[i - 1], LeftSamples[i]);
    }
    if (filterOn) {
        for (int i = 1; i < n; ++i) LeftSamples[i] = FilteredSamples[i];
    }
}
