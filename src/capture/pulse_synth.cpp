#include "capture/pulse_synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double PulseLengthSamples = 2500;  // after this a pulse has died away
}

PulseSynth::PulseSynth(uint64_t seed) : PulseSynth(seed, Options{}) {}

PulseSynth::PulseSynth(uint64_t seed, const Options& options)
    : options_(options),
      random_(seed),
      noise_(0.0, options.noiseSigma),
      gap_(options.ratePerSecond / SampleRateHz) {
    nextArrival_ = gap_(random_);
}

double PulseSynth::DrawHeight() {
    const double peak = options_.photopeakHeight;
    const double u = uniform_(random_);
    const double sigma = options_.resolution * peak / 2.3548;
    if (u < 0.30) return peak + sigma * std::normal_distribution<double>(0, 1)(random_);  // photopeak
    if (u < 0.36) {  // Ba-137m K X-rays at 32 keV
        const double x = peak * 32.0 / 662.0;
        return x * (1 + 0.25 / 2.3548 * std::normal_distribution<double>(0, 1)(random_));
    }
    if (u < 0.46) {  // backscatter bump near 184 keV
        const double b = peak * 184.0 / 662.0;
        return b * (1 + 0.15 * std::normal_distribution<double>(0, 1)(random_));
    }
    // Compton continuum up to the edge at 477 keV, slightly rising toward the edge.
    const double edge = peak * 477.0 / 662.0;
    const double v = std::sqrt(uniform_(random_)) * 0.6 + uniform_(random_) * 0.4;
    return std::max(2.0, edge * v + sigma * 0.5 * std::normal_distribution<double>(0, 1)(random_));
}

double PulseSynth::Shape(double t, double height) const {
    if (t < 0) return 0;
    const double rise = options_.riseSamples;
    if (t <= rise) {
        const double s = std::sin(std::numbers::pi / 2 * t / rise);
        return height * s * s;
    }
    const double d = t - rise;
    const double u = options_.undershoot;
    return height * ((1 + u) * std::exp(-d / options_.decaySamples) - u * std::exp(-d / options_.undershootSamples));
}

void PulseSynth::Generate(StereoFrame* frames, int count) {
    for (int i = 0; i < count; ++i, ++now_) {
        while (nextArrival_ <= static_cast<double>(now_)) {
            if (activeCount_ < static_cast<int>(active_.size()))
                active_[activeCount_++] = Pulse{static_cast<int64_t>(nextArrival_), DrawHeight()};
            nextArrival_ += gap_(random_);
        }
        double v = noise_(random_);
        for (int p = 0; p < activeCount_;) {
            const double t = static_cast<double>(now_ - active_[p].start);
            if (t > PulseLengthSamples) {
                active_[p] = active_[--activeCount_];
                continue;
            }
            v += Shape(t, active_[p].height);
            ++p;
        }
        const double clipped = std::clamp(std::round(v), -32768.0, 32767.0);
        frames[i] = StereoFrame{static_cast<int16_t>(clipped), 0};
    }
}
