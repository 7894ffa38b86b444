#pragma once
#include <CLI/CLI.hpp>

// `devices`: the numbered capture devices, one "N: name" line each, as the device dialog lists them;
// the simulated sources appear under their reserved numbers.
void RegisterDevicesCommand(CLI::App& app);
