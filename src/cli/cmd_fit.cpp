#include "cli/cmd_fit.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/fit_report.h"
#include "files/spectrum_formats.h"

namespace {

struct FitOptions {
    std::string input;
    std::vector<int32_t> range;
    int steps = 20;
};

int RunFit(const FitOptions& options) {
    const int32_t first = options.range[0], last = options.range[1];
    if (first < 0 || last < 0) {
        std::cerr << "halvermoss-cli fit: --range " << first << " " << last
                  << ": channels are numbered from 0 (1024 is one past the last)\n";
        return 1;
    }
    // The same bounds a mouse drag from FIRST to LAST would leave.
    const Selection selection = NormaliseSelection(first, last);
    if (!SelectionAccepted(selection)) {
        std::cerr << "halvermoss-cli fit: --range " << first << " " << last << " selects channels "
                  << selection.start << ".." << selection.end << "; a peak needs at least four channels\n";
        return 1;
    }

    std::string cause;
    const std::optional<SpectrumRecord> record = ReadSpectrumRecord(options.input, &cause);
    if (!record) {
        std::cerr << "halvermoss-cli fit: cannot read " << options.input << ": " << cause << "\n";
        return 1;
    }
    // The fit reads channel 1024, the counter after the spectrum, which always holds 0.
    std::array<ChannelCount, HistogramStorage> histogram{};
    std::copy(record->counts.begin(), record->counts.end(), histogram.begin());

    std::cout << FitReport(histogram, selection, options.steps).dump(2) << "\n";
    return 0;
}

}  // namespace

void RegisterFitCommand(CLI::App& app) {
    auto options = std::make_shared<FitOptions>();
    CLI::App* fit = app.add_subcommand(
        "fit",
        "Fit a Gaussian on a straight background to a channel range of a spectrum, as the window does. Prints the "
        "report as JSON. Exit status 0 on success, 1 on any error (a wrong argument included).");
    fit->add_option("IN", options->input,
                    "spectrum to fit: .dat (1024 lines of counts), .csv, .spe or .n42; the counts are fitted, "
                    "the file's calibration is not applied. Another name, or a file not of its format, is "
                    "refused with exit status 1")
        ->required();
    fit->add_option("--range", options->range, "first and last channel of the selection, as a mouse drag gives them")
        ->expected(2)
        ->type_name("CHANNEL")
        ->required();
    fit->add_option("--steps", options->steps, "fit steps to run, one per 0.1 s buffer in the window")
        ->check(CLI::NonNegativeNumber)
        ->capture_default_str();
    fit->callback([options] { SetExitStatus(RunFit(*options)); });
}
