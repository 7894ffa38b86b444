#pragma once
// Runs halvermoss-cli as a program, with ALSA looking at a scratch configuration.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "capture/alsa_replay.h"

struct CliResult {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

inline std::string CliPath() { return std::string(HALVERMOSS_BIN_DIR) + "/halvermoss-cli"; }

// `arguments` are passed through the shell as they stand: quote paths in them.
inline CliResult RunCliWithAlsa(const std::string& arguments, const AlsaReplay& alsa) {
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("halvermoss-cli-" + std::to_string(getpid()));
    const std::string out = base.string() + ".out", err = base.string() + ".err";
    const std::string command = "ALSA_CONFIG_PATH='" + alsa.ConfigPath() + "' '" + CliPath() + "' " + arguments +
                                " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    CliResult result{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, ReadWholeFile(out), ReadWholeFile(err)};
    std::filesystem::remove(out);
    std::filesystem::remove(err);
    return result;
}
