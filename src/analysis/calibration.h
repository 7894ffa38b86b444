#pragma once
#include "dsp/acquisition_state.h"

// Energy in keV of a channel on the line through the two calibration points, evaluated in
// extended precision from the single-precision values.
long double CalibrationEnergy(const AcquisitionState& state, double channel);

// The calibration may be put in force: some energy above 1 keV and some channel above 0.
bool CalibrationUsable(const AcquisitionState& state);

// The two calibration channels lie at least one whole channel apart, so energies can be computed.
bool CalibrationChannelsApart(const AcquisitionState& state);
