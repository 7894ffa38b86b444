#pragma once
#include <CLI/CLI.hpp>

// "fit IN.dat --range FIRST LAST [--steps N]": the window's peak fit over a saved spectrum.
void RegisterFitCommand(CLI::App& app);
