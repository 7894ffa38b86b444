#pragma once
#include <array>
#include <cstdint>

#include "dsp/capture_format.h"

// What the acquisition accumulates between two clears, plus the calibration and activity values
// the detector's window count reads. One instance lives in the main window, one in each CLI run.
struct AcquisitionState {
    std::array<ChannelCount, HistogramStorage> Histogram{};  // the spectrum; channels 0..1023 are filled
    std::array<double, RefPulseStorage> RefPulseSum{};   // sum of accepted pulse shapes, first 200 used

    uint32_t TotalPulses = 0;   // pulses since the last clear
    uint32_t SecondPulses = 0;  // pulses since the last one-second readout
    float TotalTime = 0.0f;     // seconds since the last clear
    float SecondTimer = 0.0f;   // seconds since the last one-second readout
    uint64_t WindowPulses = 0;  // pulses inside the activity energy window
    float WindowCps = 0.0f;     // last rate read inside the window (see ReadCountRates); kept over a clear

    // Two-point energy calibration (channel, keV).
    float CalCh1 = 0.0f, CalCh2 = 0.0f, CalE1 = 0.0f, CalE2 = 0.0f;
    // Activity window in keV, background rate and conversion factor.
    float ActEmin = 0.0f, ActEmax = 0.0f, ActBckg = 0.0f, ActSlope = 0.0f;
};

// Advances a time counter by one buffer (0.1 s): widened, added in extended precision, rounded back
// to single precision. The single-precision accumulation is why an hour reads about 3601.16 s.
inline void AdvanceBufferTime(float& seconds) {
    seconds = static_cast<float>(static_cast<long double>(seconds) + 0.1);
}
