#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "files/spectrum_file.h"

// A spectrum with what the exchange formats carry besides the counts.
struct SpectrumRecord {
    SpectrumCounts counts{};
    std::optional<double> liveTime;        // seconds
    std::optional<double> realTime;        // seconds
    std::optional<std::time_t> startTime;  // when the measurement was taken
    // Energy in keV of the lower edge of channel k: calibration[0] + calibration[1]·k (+ calibration[2]·k²);
    // empty when the spectrum is not calibrated.
    std::vector<double> calibration;
    std::string title;
};

// Lower-edge coefficients of the line through two calibration points. The points are channel
// positions as the program's fit reports them, where the counts of channel k sit at k, so the lower
// edge of channel k lies at k - 0.5. Nothing when the two channels are the same or a value is not finite.
std::optional<std::vector<double>> LowerEdgeCalibration(double ch1, double e1, double ch2, double e2);

// A count in an exchange format: an optional sign and decimal digits, within 32 bits.
std::optional<int32_t> ParseCount(std::string_view text);
// The text split at spaces, tabs and line ends.
std::vector<std::string_view> SplitWords(std::string_view text);
