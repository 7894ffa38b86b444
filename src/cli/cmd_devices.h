#pragma once
#include <CLI/CLI.hpp>

// `devices`: the numbered capture devices, one "N: name" line each, as the device dialog lists them.
void RegisterDevicesCommand(CLI::App& app);
