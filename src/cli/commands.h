#pragma once
#include <CLI/CLI.hpp>

// Adds every subcommand to the application; each one records its exit status when it runs.
void RegisterCommands(CLI::App& app);
void SetExitStatus(int status);
// The exit status of the subcommand that ran.
int ExitStatus();
