#include "cli/commands.h"

namespace {
int exitStatus = 0;
}

void RegisterCommands(CLI::App&) {}

int ExitStatus() { return exitStatus; }
