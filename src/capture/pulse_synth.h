#pragma once
#include <array>
#include <cstdint>
#include <random>

#include "dsp/capture_format.h"

// Makes the line-input signal of a scintillation detector with a Cs-137 source: shaped pulses
// (a smooth rise over several samples, exponential decay with a small undershoot) with Poisson
// arrivals, heights drawn from a photopeak, its Compton continuum, a backscatter bump and an X-ray
// line, and white noise. Deterministic for a given seed; allocates nothing after construction.
class PulseSynth {
public:
    struct Options {
        double ratePerSecond = 300.0;  // mean pulse rate
        double photopeakHeight = 620;  // pulse height of the 662 keV line
        double resolution = 0.07;      // FWHM / height of the photopeak
        double noiseSigma = 1.0;       // white noise, in sample units
        int riseSamples = 9;           // rise time of a pulse
        double decaySamples = 14.0;    // decay constant
        double undershoot = 0.02;      // undershoot depth relative to the height
        double undershootSamples = 500;  // undershoot recovery constant (AC coupling)
    };

    explicit PulseSynth(uint64_t seed);
    PulseSynth(uint64_t seed, const Options& options);

    // Fills `count` frames with the next stretch of the signal (left channel; the right is silent).
    void Generate(StereoFrame* frames, int count);

private:
    struct Pulse {
        int64_t start;
        double height;
    };
    double DrawHeight();
    double Shape(double t, double height) const;

    Options options_;
    std::mt19937_64 random_;
    std::normal_distribution<double> noise_;
    std::exponential_distribution<double> gap_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    std::array<Pulse, 128> active_{};  // pulses still sounding
    int activeCount_ = 0;
    int64_t now_ = 0;          // sample index of the next sample to make
    double nextArrival_ = 0;   // sample time of the next pulse
};
