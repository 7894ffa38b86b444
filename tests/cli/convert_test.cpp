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
        {"out.n42", "<CoefficientValues>-0.25 0.5</CoefficientValues>"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.output);
        ASSERT_EQ(Run(File("in.dat") + " -o " + File(f.output) +
                      " --live-time 598.25 --real-time 600.5 --calibration 100 50 600 300"),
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_NE(Run(c.arguments), 0);
        EXPECT_NE(errors.find(c.named), std::string::npos) << errors;
    }
    EXPECT_FALSE(std::filesystem::exists(File("x.spe")));
    EXPECT_FALSE(std::filesystem::exists(File("x.txt")));
}
