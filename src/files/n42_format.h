#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

// ANSI N42.42-2012 XML: one RadMeasurement holding one Spectrum with the channel data, its live time,
// the real time and start, and, when calibrated, an EnergyCalibration with the lower-edge coefficients.
std::string N42Text(const SpectrumRecord& record);
// Reads the first spectrum of a document: its ChannelData (plain or with counted zeroes), the first
// LiveTimeDuration, RealTimeDuration, StartDateTime and CoefficientValues.
std::optional<SpectrumRecord> ParseN42(std::string_view text, std::string* cause);
