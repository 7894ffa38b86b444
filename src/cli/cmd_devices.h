#pragma once
#include <CLI/CLI.hpp>

// halvermoss-cli devices: the capture devices by number, as the device dialog lists them.
void RegisterDevicesCommand(CLI::App& app);
