#pragma once
#include "dsp/acquisition_state.h"
#include "dsp/capture_format.h"
#include "dsp/pulse_settings.h"
#include "dsp/signal_path.h"

// One buffer of BufferFrames captured frames through the signal path while acquisition runs, from
// the same pieces and in the same order as the window's buffer cycle: left channel, low-pass (and
// the filter switch), pulse detector, then the two time counters advance by 0.1 s.
void ProcessCapturedBuffer(const StereoFrame* frames, SignalPath& signal, AcquisitionState& state,
                           const PulseSettings& settings, bool filterOn);
