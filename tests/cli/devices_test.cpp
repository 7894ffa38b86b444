// halvermoss-cli devices, run as a program against a scratch ALSA configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"

namespace {

TEST(DevicesCommand, ListsEveryDeviceByNumberWithTheSimulatorLastAndNothingOnStderr) {
    const AlsaReplay alsa(SampleRateHz);
    const CliResult run = RunCliWithAlsa("devices", alsa);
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
