#include "cli/commands.h"

void RegisterDevicesCommand(CLI::App& app);

// Each subcommand lives in a file of its own and registers itself here.
void RegisterCommands(CLI::App& app) {
    RegisterDevicesCommand(app);
}

namespace {
int exitStatus = 0;
}

void SetExitStatus(int status) { exitStatus = status; }
int ExitStatus() { return exitStatus; }
