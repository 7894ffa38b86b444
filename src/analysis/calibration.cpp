#include "analysis/calibration.h"

#include <cstdlib>

long double CalibrationEnergy(const AcquisitionState& s, double channel) {
    const long double e1 = s.CalE1, e2 = s.CalE2, c1 = s.CalCh1, c2 = s.CalCh2;
    return e1 + (channel - c1) * (e2 - e1) / (c2 - c1);
}

bool CalibrationUsable(const AcquisitionState& s) {
    return (s.CalE2 > 1 || s.CalE1 > 1) && (s.CalCh2 > 0 || s.CalCh1 > 0);
}

bool CalibrationChannelsApart(const AcquisitionState& s) {
    return std::abs(static_cast<long long>(s.CalCh2 - s.CalCh1)) >= 1;
}
