// halvermoss-cli devices, run as a program against a scratch ALSA configuration.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_device.h"
#include "cli_run.h"

namespace {

// The system's devices run from 0 with the default input first; the simulated sources come last under
// their reserved numbers, so that the list shows what a settings file has to say to open them.
TEST(DevicesCommand, ListsTheDefaultFirstAndTheSimulatedSourcesUnderTheirOwnNumbersAndNothingOnStderr) {
    const AlsaReplay alsa(SampleRateHz);
    const CliResult run = RunCliWithAlsa("devices", alsa);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "") << "the sound libraries' chatter is silenced";

    std::vector<std::pair<int, std::string>> rows;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        rows.emplace_back(std::stoi(line.substr(0, colon)), line.substr(colon + 2));
    }
    const std::vector<std::pair<int, std::string>> simulated = {
        {SimulatedDeviceFirst, "Simulated detector"},
        {SimulatedDeviceFirst + 1, "Simulated detector: Co-60"},
        {SimulatedDeviceFirst + 2, "Simulated detector: Am-241"},
        {SimulatedDeviceFirst + 3, "Simulated detector: Natural background"},
    };
    ASSERT_GE(rows.size(), simulated.size() + 4);
    EXPECT_EQ(std::vector(rows.end() - simulated.size(), rows.end()), simulated);
    EXPECT_EQ(rows.front(), std::make_pair(0, std::string("default")));
    std::vector<std::string> system;
    for (size_t i = 0; i + simulated.size() < rows.size(); ++i) {
        EXPECT_EQ(rows[i].first, static_cast<int>(i)) << rows[i].second;
        system.push_back(rows[i].second);
    }
    for (const char* name : {"testsrc", "monosrc", "stallsrc"})
        EXPECT_NE(std::find(system.begin(), system.end(), name), system.end()) << name;
}

}  // namespace
