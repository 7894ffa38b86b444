#include <CLI/CLI.hpp>

#include "cli/commands.h"

int main(int argc, char** argv) {
    CLI::App app{"halvermoss-cli: the Halvermoss spectrometer's signal path without the window"};
    app.require_subcommand(1);
    RegisterCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // Help exits 0; a wrong argument exits 1, as every command documents, not with CLI11's own numbers.
        return app.exit(error) == 0 ? 0 : 1;
    }
    return ExitStatus();
}
