// halvermoss-cli convert, run as the user runs it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "files/spectrum_file.h"

namespace {

class ConvertCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvermoss-cli-XXXXXX").string();
        folder = mkdtemp(pattern.data());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string File(const std::string& name) const { return (folder / name).string(); }

    // Runs the command with the arguments given; returns its exit status and keeps its error output.
    int Run(const std::string& arguments) {
        const std::string command = std::string(HALVERMOSS_BIN_DIR) + "/halvermoss-cli convert " + arguments +
                                    " >/dev/null 2>" + File("stderr.txt");
        const int status = std::system(command.c_str());
        errors = Read(File("stderr.txt"));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    std::filesystem::path folder;
    std::string errors;
};

}  // namespace

TEST_F(ConvertCommandTest, EveryFormatConvertsBackToTheSameSpectrumFile) {
    SpectrumCounts counts{};
    for (size_t k = 0; k < counts.size(); ++k) counts[k] = static_cast<int32_t>(k * k) - 5000;
    ASSERT_TRUE(WriteSpectrumFile(File("in.dat"), counts));
    const struct {
        const char* output;
        const char* mustHold;  // what the options put into the file
    } formats[] = {
        {"out.dat", "     -5000\r\n"},
        {"out.csv", "channel,counts\r\n0,-5000\r\n"},
        {"out.spe", "$MEAS_TIM:\r\n598.25 600.5\r\n$DATA:\r\n0 1023\r\n-5000\r\n"},
        {"out.n42", "<CoefficientValues>-0.25 0.5 0</CoefficientValues>"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.output);
        ASSERT_EQ(Run(File("in.dat") + " -o " + File(f.output) +
                      " --live-time 598.25 --real-time 600.5 --calibration 100 50 600 300 --start 2026-01-01T12:00:00Z"),
                  0)
            << errors;
        EXPECT_NE(Read(File(f.output)).find(f.mustHold), std::string::npos);
        ASSERT_EQ(Run(File(f.output) + " -o " + File("back.dat")), 0) << errors;
        EXPECT_EQ(Read(File("back.dat")), Read(File("in.dat")));
    }
    EXPECT_NE(Read(File("out.spe")).find("$MCA_CAL:\r\n2\r\n-0.25 0.5 keV\r\n"), std::string::npos);
}

TEST_F(ConvertCommandTest, FailuresNameTheFileAndTheCause) {
    ASSERT_TRUE(WriteSpectrumFile(File("in.dat"), SpectrumCounts{}));
    const struct {
        std::string arguments;
        std::string named;  // must appear in the error output
    } cases[] = {
        {File("missing.dat") + " -o " + File("x.csv"), File("missing.dat") + ": No such file or directory"},
        {File("in.dat") + " -o " + File("none/x.csv"), File("none/x.csv") + ": No such file or directory"},
        {File("in.dat") + " -o " + File("x.txt"), File("x.txt") + ": unknown format"},
        {File("in.dat") + " -o " + File("x.spe") + " --calibration 100 50 100 300", "two different channels"},
        {File("in.dat") + " -o " + File("x.spe") + " --calibration 100 50 600", "calibration"},
        {File("in.dat") + " -o " + File("x.spe") + " --live-time -1", "live-time"},
        {File("in.dat") + " -o " + File("x.spe") + " --start 2026-13-01T00:00:00Z", "--start 2026-13-01T00:00:00Z"},
        {File("in.dat") + " -o " + File("x.spe") + " --settings " + File("none.ini"), File("none.ini")},
        {File("in.txt") + " -o " + File("x.spe"), File("in.txt") + ": unknown format"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_EQ(Run(c.arguments), 1);
        EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists(File("x.spe")));
    EXPECT_FALSE(std::filesystem::exists(File("x.txt")));
}

TEST_F(ConvertCommandTest, WhatIsNotGivenIsNeverWrittenAsMeasured) {
    ASSERT_TRUE(WriteSpectrumFile(File("in.dat"), SpectrumCounts{}));
    ASSERT_EQ(Run(File("in.dat") + " -o " + File("bare.spe")), 0) << errors;
    const std::string spe = Read(File("bare.spe"));
    EXPECT_EQ(spe.find("$MEAS_TIM:"), std::string::npos);
    EXPECT_EQ(spe.find("$DATE_MEA:"), std::string::npos) << "a file's modification time is no measurement's start";
    EXPECT_NE(errors.find("leaves out the start, real time and live time"), std::string::npos) << errors;

    ASSERT_EQ(Run(File("in.dat") + " -o " + File("plain.csv")), 0) << errors;
    EXPECT_EQ(errors, "") << "a CSV file holds the counts only";

    EXPECT_EQ(Run(File("in.dat") + " -o " + File("x.n42") + " --real-time 10"), 1);
    EXPECT_NE(errors.find("missing: start and live time"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(File("x.n42")));
}

TEST_F(ConvertCommandTest, CalibrationInForceComesFromTheSettingsFile) {
    ASSERT_TRUE(WriteSpectrumFile(File("in.dat"), SpectrumCounts{}));
    std::ofstream(File("on.ini")) << "[Calibration]\r\nch1=100\r\nch2=600\r\nE1=50\r\nE2=300\r\nok=1\r\n";
    std::ofstream(File("off.ini")) << "[Calibration]\r\nch1=100\r\nch2=600\r\nE1=50\r\nE2=300\r\nok=0\r\n";
    const std::string times = " --live-time 1 --real-time 1 --start 2026-01-01T13:00:00+01:00";
    ASSERT_EQ(Run(File("in.dat") + " -o " + File("on.n42") + times + " --settings " + File("on.ini")), 0) << errors;
    ASSERT_EQ(Run(File("in.dat") + " -o " + File("off.n42") + times + " --settings " + File("off.ini")), 0) << errors;
    EXPECT_NE(Read(File("on.n42")).find("<CoefficientValues>-0.25 0.5 0</CoefficientValues>"), std::string::npos);
    EXPECT_NE(Read(File("off.n42")).find("<CoefficientValues>0 0 0</CoefficientValues>"), std::string::npos);
    EXPECT_NE(Read(File("on.n42")).find("<StartDateTime>2026-01-01T12:00:00Z</StartDateTime>"), std::string::npos);
}

TEST_F(ConvertCommandTest, ArgumentErrorsExitWithTheDocumentedStatus) {
    EXPECT_EQ(Run("--no-such-option"), 1);
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(Run("--help"), 0);
}
