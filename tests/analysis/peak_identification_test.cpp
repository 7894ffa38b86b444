#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/peak_identification.h"
#include "fit_result_maker.h"

namespace {

const std::vector<std::string> List = {
    "59.54 Am-241",
    "  2048.5 Test line",  // leading spaces; an energy a double holds exactly
    "604.72 Cs-134",
    "609.32 Ra-226 (Bi-214)",
    "661,66 Cs-137 written with a comma",
    "1460.82",  // an energy without a name
    "1332.49\tCo-60",  // a tab does not end the energy: no number
    "Pb-214 351.93",   // the name first: no number
    "",
};

}  // namespace

TEST(IdentifyPeak, NearestLineWithinHalfTheFwhm) {
    const struct {
        double energy, fwhm;
        const char* text;
    } cases[] = {
        {2048.5 + 16, 32, "Test line 2048.5 keV"},     // exactly half the FWHM away
        {2048.5 - 16, 32, "Test line 2048.5 keV"},
        {2048.5 + 16.001, 32, ""},                     // just beyond
        {2048.5 - 16.001, 32, ""},
        {2048.5 + 16, -32, "Test line 2048.5 keV"},    // a falling calibration gives a negative width
        {607.5, 40, "Ra-226 (Bi-214) 609.32 keV"},     // nearer than Cs-134
        {606.0, 40, "Cs-134 604.72 keV"},
        {661.0, 4, "Cs-137 written with a comma 661,66 keV"},
        {1461, 50, "1460.82 keV"},
        {59.0, 5, "Am-241 59.54 keV"},
        {1332.49, 60, ""},                             // only the tab-separated line is that close
        {351.93, 30, ""},
        {800, 100, ""},
        {2048.5, 0, "Test line 2048.5 keV"},           // no width: only the line itself
        {std::nan(""), 40, ""},
        {2048.5, std::nan(""), ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IdentifyPeak(List, c.energy, c.fwhm), c.text) << c.energy << " keV, FWHM " << c.fwhm;
    EXPECT_EQ(IdentifyPeak({}, 662, 50), "");
    // Of two lines equally near, the first one listed.
    EXPECT_EQ(IdentifyPeak({"100 A", "102 B", "98 C"}, 101, 4), "A 100 keV");
}

TEST(IdentifyPeak, FittedPeakThroughTheCalibration) {
    AcquisitionState calibration;
    calibration.CalCh1 = 0;
    calibration.CalE1 = 0;
    calibration.CalCh2 = 620;
    calibration.CalE2 = 2048.5f;
    // 14 channels of FWHM are some 46 keV: 23 keV either side, 7 channels.
    EXPECT_EQ(IdentifyFittedPeak(List, ResultWith(1, 620 + 6.8, 14), calibration), "Test line 2048.5 keV");
    EXPECT_EQ(IdentifyFittedPeak(List, ResultWith(1, 620 + 7.2, 14), calibration), "");
    // A falling calibration gives the same answer.
    calibration.CalCh1 = 1240;
    calibration.CalE1 = 0;
    calibration.CalCh2 = 620;
    EXPECT_EQ(IdentifyFittedPeak(List, ResultWith(1, 620 - 6.8, 14), calibration), "Test line 2048.5 keV");
}

// The list shipped with the program: every line an energy and a name, and each nuclide a user of
// a scintillator meets named at its energy.
TEST(IdentifyPeak, ShippedIsotopeList) {
    std::ifstream file(HALVERMOSS_BIN_DIR "/isotopes.ini");  // the copy beside the program
    ASSERT_TRUE(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line) && !line.empty();) lines.push_back(line);
    ASSERT_GE(lines.size(), 12u);
    double previous = 0;
    for (const std::string& line : lines) {
        const double energy = std::stod(line);
        EXPECT_GT(energy, previous) << "sorted by energy: " << line;
        previous = energy;
        EXPECT_NE(IdentifyPeak({line}, energy, 0), "") << line;
        EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    const struct {
        double energy;
        const char* text;
    } expected[] = {
        {32.19, "Cs-137 (Ba K X-ray) 32.19 keV"}, {59.54, "Am-241 59.54 keV"}, {81.00, "Ba-133 81.00 keV"},
        {121.78, "Eu-152 121.78 keV"}, {122.06, "Co-57 122.06 keV"}, {140.51, "Tc-99m 140.51 keV"},
        {238.63, "Th-232 (Pb-212) 238.63 keV"}, {295.22, "Ra-226 (Pb-214) 295.22 keV"},
        {344.28, "Eu-152 344.28 keV"}, {351.93, "Ra-226 (Pb-214) 351.93 keV"}, {356.01, "Ba-133 356.01 keV"},
        {364.49, "I-131 364.49 keV"}, {511.00, "Na-22 annihilation 511.00 keV"},
        {583.19, "Th-232 (Tl-208) 583.19 keV"}, {604.72, "Cs-134 604.72 keV"},
        {609.32, "Ra-226 (Bi-214) 609.32 keV"}, {661.66, "Cs-137 661.66 keV"}, {795.86, "Cs-134 795.86 keV"},
        {911.20, "Th-232 (Ac-228) 911.20 keV"}, {968.97, "Th-232 (Ac-228) 968.97 keV"},
        {1120.29, "Ra-226 (Bi-214) 1120.29 keV"}, {1173.23, "Co-60 1173.23 keV"}, {1274.54, "Na-22 1274.54 keV"},
        {1332.49, "Co-60 1332.49 keV"}, {1408.01, "Eu-152 1408.01 keV"}, {1460.82, "K-40 1460.82 keV"},
        {1764.49, "Ra-226 (Bi-214) 1764.49 keV"}, {2614.51, "Th-232 (Tl-208) 2614.51 keV"},
    };
    for (const auto& line : expected) EXPECT_EQ(IdentifyPeak(lines, line.energy, 0.02), line.text);
}
