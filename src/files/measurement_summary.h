#pragma once
#include <string>

#include "files/spectrum_record.h"

// One line on what a spectrum file says of its measurement, for a status bar or a question:
// "Real time 600.0 s, live time 598.2 s, start 2026-12-13 10:00:00 UTC, calibrated". What the file
// does not hold is named as missing ("no real time").
std::string MeasurementSummary(const SpectrumRecord& record);

// "2026-12-13 10:00:00 UTC".
std::string UtcStartText(StartTime start);
