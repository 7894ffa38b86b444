#include "cli/cmd_subtract.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <string>

#include "analysis/background.h"
#include "cli/commands.h"
#include "files/spectrum_formats.h"

namespace {

struct SubtractOptions {
    std::string gross;
    std::string background;
    std::string output;
};

int Fail(const std::string& message) {
    std::cerr << "halvermoss-cli subtract: " << message << "\n";
    return 1;
}

// A net count as the files hold counts: a whole number, the nearest one, kept within 32 bits. A
// channel where the scaled background exceeds the counts stays negative, so that a sum over a
// window of channels stays unbiased.
int32_t StoredCount(double net) {
    const double rounded = std::round(net);
    return static_cast<int32_t>(std::clamp(rounded, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
}

std::string LiveTimeProblem(const SpectrumRecord& record, const std::string& path) {
    if (!record.liveTime) return path + " holds no live time (convert it with --live-time to .spe or .n42 first)";
    if (!(*record.liveTime > 0) || !std::isfinite(*record.liveTime))
        return path + ": its live time must be more than zero seconds";
    return "";
}

int RunSubtract(const SubtractOptions& options) {
    std::string cause;
    const auto gross = ReadSpectrumRecord(options.gross, &cause);
    if (!gross) return Fail("cannot read " + options.gross + ": " + cause);
    const auto background = ReadSpectrumRecord(options.background, &cause);
    if (!background) return Fail("cannot read " + options.background + ": " + cause);
    // Without both live times the background cannot be scaled to the measurement.
    for (const auto& [record, path] : {std::pair{&*gross, &options.gross}, {&*background, &options.background}})
        if (const std::string problem = LiveTimeProblem(*record, *path); !problem.empty()) return Fail(problem);

    const double scale = BackgroundScale(*gross->liveTime, *background->liveTime);
    auto net = std::make_unique<NetSpectrum>();
    ComputeNetSpectrum(gross->counts.data(), background->counts.data(), scale, *net);
    SpectrumRecord written = *gross;
    for (int k = 0; k < SpectrumChannels; ++k) written.counts[k] = StoredCount(net->counts[k]);
    if (!WriteSpectrumRecord(options.output, written, &cause)) return Fail("cannot write " + options.output + ": " + cause);
    return 0;
}

}  // namespace

void RegisterSubtractCommand(CLI::App& app) {
    auto options = std::make_shared<SubtractOptions>();
    CLI::App* command = app.add_subcommand(
        "subtract",
        "Write the net spectrum: GROSS less BACKGROUND scaled to GROSS's live time (times GROSS's live time over "
        "BACKGROUND's). Both must hold a live time (.spe, .n42; a .dat or .csv can be given one by convert "
        "--live-time to .spe). Net counts are rounded to the nearest whole count; where the scaled background "
        "exceeds the counts they stay negative. The output keeps GROSS's live and real time, start and "
        "calibration; its extension chooses the format (.dat, .csv, .spe, .n42). Exit status 0 on success, 1 on "
        "any error.");
    command->add_option("GROSS", options->gross, "the measurement: .dat, .csv, .spe or .n42")->required();
    command->add_option("BACKGROUND", options->background, "the background: .dat, .csv, .spe or .n42")->required();
    command->add_option("-o,--output", options->output, "file to write; its extension chooses the format")
        ->required();
    command->callback([options] { SetExitStatus(RunSubtract(*options)); });
}
