// halvermoss-cli devices, run as a program against a scratch ALSA configuration.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/alsa_replay.h"

namespace {

struct CliRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the command-line tool with ALSA_CONFIG_PATH set for it alone.
CliRun RunCli(const std::string& arguments, const AlsaReplay& alsa) {
    const std::filesystem::path errFile = std::filesystem::temp_directory_path() /
                                         ("halvermoss-cli-" + std::to_string(getpid()) + ".err");
    const std::string command = "ALSA_CONFIG_PATH='" + alsa.ConfigPath() + "' '" + HALVERMOSS_BIN_DIR +
                                "/halvermoss-cli' " + arguments + " 2>'" + errFile.string() + "'";
    CliRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char chunk[4096];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) run.out.append(chunk, n);
    run.status = pclose(pipe);
    std::stringstream err;
    err << std::ifstream(errFile).rdbuf();
    run.err = err.str();
    std::filesystem::remove(errFile);
    return run;
}

TEST(DevicesCommand, ListsEveryDeviceByNumberWithTheSimulatorLastAndNothingOnStderr) {
    const AlsaReplay alsa(SampleRateHz);
    const CliRun run = RunCli("devices", alsa);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the sound libraries' chatter is silenced";

    std::vector<std::string> names;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const std::string number = std::to_string(names.size()) + ": ";
        ASSERT_EQ(line.rfind(number, 0), 0u) << line;
        names.push_back(line.substr(number.size()));
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), "Simulated detector");
    for (const char* name : {"testsrc", "monosrc", "stallsrc", "default"})
        EXPECT_NE(std::find(names.begin(), names.end() - 1, name), names.end() - 1) << name;
}

}  // namespace
