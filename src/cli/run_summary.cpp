#include "cli/run_summary.h"

#include <charconv>
#include <cstdlib>
#include <numeric>
#include <span>
#include <string>

#include "files/spectrum_file.h"

double ShortestDecimal(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text - 1, value).ptr;
    *end = '\0';
    return std::strtod(text, nullptr);
}

nlohmann::ordered_json RunSummary(const AcquisitionState& state, const BufferLoopResult& loop) {
    const auto spectrum = state.Histogram.begin();
    nlohmann::ordered_json summary;
    summary["buffers"] = loop.buffers;
    summary["ignored_frames"] = loop.ignoredFrames;
    summary["total_pulses"] = state.TotalPulses;
    summary["window_pulses"] = ShortestDecimal(state.WindowPulses);
    summary["total_time"] = ShortestDecimal(state.TotalTime);
    summary["histogram_sum"] = std::accumulate(spectrum, spectrum + SpectrumChannels, int64_t{0});
    summary["ref_pulse"] = std::vector<double>(state.RefPulseSum.begin(), state.RefPulseSum.begin() + RefPulseLength);
    return summary;
}

bool WriteRunSpectrum(const std::string& path, const AcquisitionState& state, std::ostream& err) {
    std::string cause;
    const std::span<const int32_t, SpectrumChannels> spectrum(state.Histogram.data(), SpectrumChannels);
    if (WriteSpectrumFile(path, spectrum, &cause)) return true;
    err << "cannot write " << path << ": " << cause << '\n';
    return false;
}
