#pragma once
#include <CLI/CLI.hpp>

// halvermoss-cli subtract GROSS BACKGROUND -o NET: the net spectrum, the background scaled to the
// gross measurement's live time and taken off it, with the gross measurement's times, start and
// calibration.
void RegisterSubtractCommand(CLI::App& app);
