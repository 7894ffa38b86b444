#pragma once
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

#include "cli/buffer_loop.h"
#include "dsp/acquisition_state.h"

// The totals of a run as JSON: buffers, ignored_frames, total_pulses, window_pulses, total_time
// (seconds, single precision as the window keeps it), histogram_sum (channels 0..1023) and
// ref_pulse (the 200 reference-pulse sums).
nlohmann::ordered_json RunSummary(const AcquisitionState& state, const BufferLoopResult& loop);

// A single-precision value as the shortest decimal that reads back as the same float (0.1f as 0.1).
double ShortestDecimal(float value);

// Writes the run's spectrum (channels 0..1023) as a spectrum file; on failure says why on `err`.
bool WriteRunSpectrum(const std::string& path, const AcquisitionState& state, std::ostream& err);
