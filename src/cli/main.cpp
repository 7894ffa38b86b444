#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"halvermoss-cli: the Halvermoss spectrometer's signal path without the window"};
    app.require_subcommand(1);
    RegisterCommands(app);
    CLI11_PARSE(app, argc, argv);
    return ExitStatus();
}
