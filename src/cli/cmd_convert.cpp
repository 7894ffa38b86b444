#include "cli/cmd_convert.h"

#include <sys/stat.h>

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/spectrum_formats.h"

namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
    std::optional<double> liveTime;
    std::optional<double> realTime;
    std::vector<double> calibration;  // ch1 E1 ch2 E2
};

std::string FileTitle(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

int RunConvert(const ConvertOptions& options) {
    std::string cause;
    auto record = ReadSpectrumRecord(options.input, &cause);
    if (!record) {
        std::cerr << "halvermoss-cli convert: cannot read " << options.input << ": " << cause << "\n";
        return 1;
    }
    if (options.liveTime) record->liveTime = options.liveTime;
    if (options.realTime) record->realTime = options.realTime;
    if (!options.calibration.empty()) {
        const auto& c = options.calibration;
        const auto coefficients = LowerEdgeCalibration(c[0], c[1], c[2], c[3]);
        if (!coefficients) {
            std::cerr << "halvermoss-cli convert: --calibration needs two different channels\n";
            return 1;
        }
        record->calibration = *coefficients;
    }
    // A spectrum file carries no date: the time it was last written stands for the measurement's.
    if (!record->startTime) {
        struct stat info {};
        if (stat(options.input.c_str(), &info) == 0) record->startTime = info.st_mtime;
    }
    if (record->title.empty()) record->title = FileTitle(options.input);
    if (!WriteSpectrumRecord(options.output, *record, &cause)) {
        std::cerr << "halvermoss-cli convert: cannot write " << options.output << ": " << cause << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

void RegisterConvertCommand(CLI::App& app) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App* command = app.add_subcommand(
        "convert", "Write a spectrum file (1024 lines) as .dat, .csv, .spe (IAEA) or .n42 (ANSI N42.42-2012)");
    command->add_option("input", options->input, "spectrum file to read (.csv, .spe and .n42 are read too)")
        ->required();
    command->add_option("-o,--output", options->output, "file to write; its extension chooses the format")
        ->required();
    command->add_option("--live-time", options->liveTime, "live time in seconds (.spe, .n42)")
        ->check(CLI::NonNegativeNumber);
    command->add_option("--real-time", options->realTime, "real time in seconds (.spe, .n42)")
        ->check(CLI::NonNegativeNumber);
    command->add_option("--calibration", options->calibration,
                        "two points 'ch1 E1 ch2 E2' (channels as the fit reports them, energies in keV) (.spe, .n42)")
        ->expected(4);
    command->callback([options] { SetExitStatus(RunConvert(*options)); });
}
