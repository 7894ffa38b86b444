#include "dsp/pulse_detector.h"

#include <algorithm>
#include <array>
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

// The maxima of one call that feed the reference pulse. Their samples are summed after the scan,
// in integers (at most 2204 maxima of 16-bit samples fit easily), and added to the floating-point
// sums once: the same whole numbers, in a loop the compiler can vectorize.
class RefPulseMaxima {
public:
    void Add(int maximum) { maxima_[count_++] = maximum; }

    void AddTo(const int16_t* samples, AcquisitionState& state) const {
        if (count_ == 0) return;
        std::array<int32_t, RefPulseLength> sums{};
        for (int p = 0; p < count_; ++p) {
            const int16_t* first = samples + maxima_[p] - RefPulseLead;
            for (int j = 0; j < RefPulseLength; ++j) sums[j] += first[j];
        }
        for (int j = 0; j < RefPulseLength; ++j) state.RefPulseSum[j] += sums[j];
    }

private:
    std::array<int, BufferFrames / 2> maxima_;  // two maxima are at least two samples apart
    int count_ = 0;
};

}  // namespace

void DetectPulses(const int16_t* s, AcquisitionState& state, const PulseSettings& settings) {
    // Every rise lies within 1..LastScanned; outside that range the settings accept nothing more.
    const int shortestRise = std::max(settings.MinPulseDuration, 1);
    const int longestRise = std::min(settings.MaxPulseDuration, LastScanned);
    if (shortestRise > longestRise) return;
    const auto riseSpan = static_cast<unsigned>(longestRise - shortestRise);
    // Widened: a hand-edited duration near the integer limit must not overflow the doubling.
    const int64_t correctionFrom = 2 * static_cast<int64_t>(settings.MaxPulseDuration);
    const int minChannel = settings.MinPulseHeight;
    const int gainShift = std::min<int>(settings.GainShift, MaxGainShift);
    const ActivityWindow window = ActivityWindowOf(state);
    RefPulseMaxima refPulse;

    // The tracked minimum starts afresh at index 0 with value 0, whatever sample 0 holds.
    int m = 0;
    // Noise makes the minimum and maximum tests unpredictable, so they run without branches;
    // only a maximum with an acceptable rise, which is rare, takes one. The step into sample i
    // is the step out of sample i - 1.
    bool risesIn = s[FirstScanned] > s[FirstScanned - 1];
    bool fallsIn = s[FirstScanned] < s[FirstScanned - 1];
    for (int i = FirstScanned; i <= LastScanned; ++i) {
        const bool risesOut = s[i + 1] > s[i];
        const bool fallsOut = s[i + 1] < s[i];
        // On a flat bottom the last sample of the run is the minimum, on a flat top the last
        // sample of the run is the maximum; a sample is never both.
        const bool minimum = !risesIn & risesOut;
        const bool maximum = !fallsIn & fallsOut;
        risesIn = risesOut;
        fallsIn = fallsOut;
        const int keep = minimum - 1;  // all ones keeps the tracked minimum, zero takes sample i
        m = (m & keep) | (i & ~keep);
        const int rise = i - m;
        if (!(maximum & (static_cast<unsigned>(rise - shortestRise) <= riseSpan))) continue;

        // Carries the baseline's slope over the rise: on the falling tail of an earlier pulse it
        // restores what the sinking baseline took from the height. The guard keeps m - rise >= 1.
        const int vm = m == 0 ? 0 : s[m];
        const int correction = correctionFrom < i ? s[m - rise] - vm : 0;
        const int height = s[i] - vm + correction;
        const int channel = height >> gainShift;  // floor division: negative heights stay negative
        if (channel < minChannel) continue;

        if (channel >= 0 && channel < SpectrumChannels) ++state.Histogram[channel];
        if (window.Contains(channel)) state.WindowPulses += 1.0f;
        ++state.TotalPulses;
        ++state.SecondPulses;
        if (i >= FirstRefPulseMaximum && i <= LastRefPulseMaximum) refPulse.Add(i);
    }
    refPulse.AddTo(s, state);
}

float CountsInActivityWindow(const int32_t* counts, const AcquisitionState& state) {
    const ActivityWindow window = ActivityWindowOf(state);
    double sum = 0;
    for (int k = 0; k < SpectrumChannels; ++k)
        if (window.Contains(k)) sum += counts[k];
    return static_cast<float>(sum);
}
