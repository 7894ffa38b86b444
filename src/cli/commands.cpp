#include "cli/commands.h"

#include "cli/cmd_fit.h"

// Each subcommand lives in a file of its own and registers itself here.
void RegisterCommands(CLI::App& app) {
    RegisterFitCommand(app);
}

namespace {
int exitStatus = 0;
}

void SetExitStatus(int status) { exitStatus = status; }
int ExitStatus() { return exitStatus; }
