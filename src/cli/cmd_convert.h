#pragma once
#include <CLI/CLI.hpp>

// "convert IN -o OUT": a spectrum file into another format, chosen by OUT's extension.
void RegisterConvertCommand(CLI::App& app);
