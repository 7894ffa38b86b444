#include "analysis/calibration.h"

#include <cmath>

long double CalibrationEnergy(const AcquisitionState& s, double channel) {
    const long double e1 = s.CalE1, e2 = s.CalE2, c1 = s.CalCh1, c2 = s.CalCh2;
    return e1 + (channel - c1) * (e2 - e1) / (c2 - c1);
}

bool CalibrationUsable(const AcquisitionState& s) {
    return (s.CalE2 > 1 || s.CalE1 > 1) && (s.CalCh2 > 0 || s.CalCh1 > 0);
}

// Compared as a float: the difference truncated toward zero is non-zero exactly when it is at least
// one in size, and a conversion to an integer would be undefined for the huge values a hand-edited
// settings file can hold (and for infinity and NaN). NaN is never apart.
bool CalibrationChannelsApart(const AcquisitionState& s) { return std::fabs(s.CalCh2 - s.CalCh1) >= 1.0f; }
