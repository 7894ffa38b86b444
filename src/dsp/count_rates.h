#pragma once
#include <cstdint>
#include <optional>

#include "dsp/acquisition_state.h"

// The rates the counter line shows, read from the counters once per spectrum draw. An empty
// optional means the readout keeps what it showed.
struct CountRates {
    std::optional<float> average;        // pulses per second since the last clear
    std::optional<float> window;         // the same inside the activity window (state.WindowCps)
    std::optional<uint32_t> lastSecond;  // the one-second readout, when it fires
};

// Reads the rates. Both averages need a buffer's time since the clear; the window rate is also kept
// in state.WindowCps for the activity and the background button. The one-second readout fires
// between 0.95 s and 1.05 s; a read after a longer gap (while the scope views were shown) gives the
// rate over that gap, so the readout never stops for good. Firing starts a new one-second period.
CountRates ReadCountRates(AcquisitionState& state);
