#include "dsp/pulse_detector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int FirstScanned = 1;                 // samples i - 1 and i + 1 always exist
constexpr int LastScanned = BufferFrames - 2;
constexpr int RefPulseLead = 100;               // reference samples taken before the maximum
constexpr int FirstRefPulseMaximum = RefPulseLead + 1;
constexpr int LastRefPulseMaximum = BufferFrames - RefPulseLead - 1;  // 4309

// The activity window in channels. The conversion from keV is proportional, with no offset; the
// bounds are kept in extended precision, truncated toward zero, so that any calibration the user
// types (however extreme) compares without an out-of-range conversion.
struct ActivityWindow {
    bool defined = false;
    long double lo = 0, hi = 0;

    bool Contains(int channel) const { return defined && lo <= channel && channel <= hi; }
};

ActivityWindow ActivityWindowOf(const AcquisitionState& state) {
    ActivityWindow window;
    const long double span = static_cast<long double>(state.CalE2) - state.CalE1;
    // Without an energy span of at least 1 keV there is no usable calibration, and the window
    // count is left alone.
    if (!(std::fabs(span) >= 1)) return window;
    const long double channels = static_cast<long double>(state.CalCh2) - state.CalCh1;
    window.defined = true;
    window.lo = std::trunc(channels * state.ActEmin / span);
    window.hi = std::trunc(channels * state.ActEmax / span);
    return window;
}

void AddToRefPulse(const int16_t* samples, int maximum, AcquisitionState& state) {
    const int16_t* first = samples + maximum - RefPulseLead;
    for (int j = 0; j < RefPulseLength; ++j) state.RefPulseSum[j] += first[j];
}

}  // namespace

void DetectPulses(const int16_t* s, AcquisitionState& state, const PulseSettings& settings) {
    const int minRise = settings.MinPulseDuration;
    const int maxRise = settings.MaxPulseDuration;
    // Widened: a hand-edited duration near the integer limit must not overflow the doubling.
    const int64_t correctionFrom = 2 * static_cast<int64_t>(maxRise);
    const int minChannel = settings.MinPulseHeight;
    const int gainShift = std::min<int>(settings.GainShift, MaxGainShift);
    const ActivityWindow window = ActivityWindowOf(state);

    // The tracked minimum starts afresh at index 0 with value 0, whatever sample 0 holds.
    int m = 0;
    int vm = 0;
    for (int i = FirstScanned; i <= LastScanned; ++i) {
        const int previous = s[i - 1], current = s[i], next = s[i + 1];
        // On a flat bottom the last sample of the run is the minimum.
        if (current <= previous && current < next) {
            m = i;
            vm = current;
            continue;  // a minimum is never also a maximum
        }
        // On a flat top the last sample of the run is the maximum.
        if (!(current >= previous && current > next)) continue;

        const int rise = i - m;
        if (rise < minRise || rise > maxRise) continue;

        // Carries the baseline's slope over the rise: on the falling tail of an earlier pulse it
        // restores what the sinking baseline took from the height. The guard keeps m - rise >= 1.
        const int correction = correctionFrom < i ? s[m - rise] - s[m] : 0;
        const int height = current - vm + correction;
        const int channel = height >> gainShift;  // floor division: negative heights stay negative
        if (channel < minChannel) continue;

        if (channel >= 0 && channel < SpectrumChannels) ++state.Histogram[channel];
        if (window.Contains(channel)) state.WindowPulses += 1.0f;
        ++state.TotalPulses;
        ++state.SecondPulses;
        if (i >= FirstRefPulseMaximum && i <= LastRefPulseMaximum) AddToRefPulse(s, i, state);
    }
}
