#include "dsp/signal_path.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace {
constexpr int16_t LowestSample = std::numeric_limits<int16_t>::min();
constexpr int16_t HighestSample = std::numeric_limits<int16_t>::max();
}  // namespace

int16_t LowPassStep(long double a, long double b, int16_t previous, int16_t input) {
    const long double y = a * previous + b * input;
    if (y > -32769.0L && y < 32768.0L) return static_cast<int16_t>(y);  // truncated toward zero
    // Only a hand-edited negative corner frequency gets here (or to no number at all): the output is
    // held at the end of the sample range instead of being converted out of range.
    return y > 0 ? HighestSample : LowestSample;
}

bool TouchesSampleLimit(const int16_t* samples) {
    // The smallest and largest sample: over a whole number of vector widths first, a loop the
    // compiler vectorizes, then the ten samples left.
    constexpr int Whole = BufferFrames / 16 * 16;
    int16_t low = HighestSample, high = LowestSample;
    for (int i = 0; i < Whole; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    for (int i = Whole; i < BufferFrames; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
    return low == LowestSample || high == HighestSample;
}

void SignalPath::TakeLeftChannel(const StereoFrame* frames, int n) {
    // A pending carried value needs its buffer's samples: settle it before they are overwritten.
    if (lateCarry_.pending && lateCarry_.inPrevious) SettleCarry();
    std::copy_n(LeftSamples.begin(), n, PrevLeftSamples.begin());
    // Taken as whole 32-bit frames, the left sample is one half of each: in chunks of a fixed
    // length the compiler narrows them with vector instructions. The rest one by one.
    constexpr int Chunk = 16;
    constexpr int LeftShift = std::endian::native == std::endian::little ? 0 : 16;
    int16_t* __restrict left = LeftSamples.data();
    int i = 0;
    for (; i + Chunk <= n; i += Chunk) {
        std::array<uint32_t, Chunk> words;
        static_assert(sizeof words == Chunk * sizeof(StereoFrame));
        std::memcpy(words.data(), frames + i, sizeof words);
        for (int k = 0; k < Chunk; ++k) left[i + k] = static_cast<int16_t>(words[k] >> LeftShift);
    }
    for (; i < n; ++i) left[i] = frames[i].left;
    if (lateCarry_.pending) lateCarry_.inPrevious = true;
}

void SignalPath::Filter(const PulseSettings& settings, bool filterOn, int n) {
    const long double fs = settings.SampleRate;
    const long double lpf = settings.LpfHz;
    const long double a = fs / (fs + lpf);
    const long double b = lpf / (lpf + fs);

    int16_t joined = 0;
    const int from = FirstSampleIndependentOfStart(a, b, n, joined);
    if (!filterOn) {
        // Only the value carried into the next buffer matters.
        if (a == 1 && b == 0) {  // a 0 Hz corner: the output holds the carried value, which stays
            SettleCarry();
            return;
        }
        if (from >= 0) {
            lateCarry_ = LateCarry{true, false, from, joined, a, b, n};
            return;
        }
    }

    if (from >= 0) {
        // From sample `from` on, both passes run the same course whatever they start from; the
        // first pass therefore ends where the second will, and its samples before `from` are
        // not needed. The value carried in does not matter either.
        lateCarry_.pending = false;
        FilteredSamples[from] = joined;
        for (int i = from + 1; i < n; ++i) FilteredSamples[i] = LowPassStep(a, b, FilteredSamples[i - 1], LeftSamples[i]);
        int16_t y = FilteredSamples[n - 1];
        for (int i = 0; i < from; ++i) y = FilteredSamples[i] = LowPassStep(a, b, y, LeftSamples[i]);
    } else {
        // Two passes: the first only supplies the start value, so the buffer is filtered as if it repeated.
        SettleCarry();
        for (int pass = 0; pass < 2; ++pass) {
            FilteredSamples[0] = LowPassStep(a, b, FilteredSamples[n - 1], LeftSamples[0]);
            for (int i = 1; i < n; ++i) FilteredSamples[i] = LowPassStep(a, b, FilteredSamples[i - 1], LeftSamples[i]);
        }
    }
    if (filterOn) {
        for (int i = 1; i < n; ++i) LeftSamples[i] = FilteredSamples[i];
    }
}

int16_t SignalPath::CarriedOutput() {
    SettleCarry();
    // Filter reads the carry at the end of the buffer length it is given; that is always BufferFrames.
    return FilteredSamples[BufferFrames - 1];
}

// The recurrence is monotone in its previous output when a >= 0 and b >= 0 (and stays within the
// 16-bit range when also a <= 1, which holds for every corner frequency of 0 Hz and up). So if the
// pass started from the lowest and from the highest sample value meets at some sample, a pass
// started from any value meets them there. Both runs are independent, so the processor overlaps
// them; they usually meet within a few dozen samples. A buffer that does not forget its start (a
// noiseless constant input, a very low corner) gives -1.
int SignalPath::FirstSampleIndependentOfStart(long double a, long double b, int n, int16_t& value) const {
    if (!(a >= 0 && a <= 1 && b > 0)) return -1;
    int16_t low = LowPassStep(a, b, LowestSample, LeftSamples[0]);
    int16_t high = LowPassStep(a, b, HighestSample, LeftSamples[0]);
    int i = 0;
    while (low != high && ++i < n) {
        low = LowPassStep(a, b, low, LeftSamples[i]);
        high = LowPassStep(a, b, high, LeftSamples[i]);
    }
    if (low != high) return -1;
    value = low;
    return i;
}

void SignalPath::SettleCarry() {
    if (!lateCarry_.pending) return;
    const LateCarry& late = lateCarry_;
    const int16_t* samples = late.inPrevious ? PrevLeftSamples.data() : LeftSamples.data();
    int16_t y = late.value;
    for (int i = late.from + 1; i < late.n; ++i) y = LowPassStep(late.a, late.b, y, samples[i]);
    FilteredSamples[late.n - 1] = y;
    lateCarry_.pending = false;
}
