#pragma once
#include <CLI/CLI.hpp>
#include <ostream>
#include <string>

// halvermoss-cli process: a recording through the signal path, as if it came from the sound card.
struct ProcessOptions {
    std::string input;         // the recording
    std::string output;        // spectrum file to write; empty: none
    std::string settings;      // settings file to take the settings from; empty: the defaults
    std::string start;         // ISO 8601 start of the measurement; empty: the recording's, if it has one
    bool showProgress = false;  // progress on standard error for long runs
};

// Exit status of `process`.
enum ProcessStatus { ProcessOk = 0, ProcessFailed = 1, ProcessRefusedFormat = 2 };

// Runs the command: the summary goes to `out` as one JSON object, errors to `err`.
int RunProcess(const ProcessOptions& options, std::ostream& out, std::ostream& err);

void RegisterProcessCommand(CLI::App& app);
