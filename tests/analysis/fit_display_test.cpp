#include <gtest/gtest.h>

#include "analysis/fit_display.h"
#include "fit_result_maker.h"

namespace {

const char* const InSitu = "In situ Least Squares Fit.";
const char* const TooHigh = "Least Squares Fit: too high xi_2, correct model supposes a value near 1.";
const char* const Fault = "Least Squares Fit fault, try new selection.";

}  // namespace

TEST(FitDisplay, JudgementOfTheChiSquareAtItsBoundaries) {
    struct Case {
        double q;
        uint32_t colour;
        const char* status;
        const char* chiSquareText;
    };
    const Case cases[] = {
        {0.0, JudgementGreen, InSitu, "xi_2: 0.000"},
        {0.6659, JudgementGreen, InSitu, "xi_2: 0.666"},
        {0.666, JudgementLime, InSitu, "xi_2: 0.666"},
        {1.0, JudgementLime, InSitu, "xi_2: 1.000"},
        {1.5, JudgementLime, InSitu, "xi_2: 1.500"},
        {1.5001, JudgementGreen, InSitu, "xi_2: 1.500"},
        {10.0, JudgementGreen, InSitu, "xi_2: 10.000"},
        {10.0001, JudgementYellow, TooHigh, "xi_2: 10.000"},
        {100.0, JudgementYellow, TooHigh, "xi_2: 100.000"},
        {100.0001, JudgementRed, Fault, "xi_2: incorrect"},
        {2.5e7, JudgementRed, Fault, "xi_2: incorrect"},
    };
    AcquisitionState calibration;
    for (const Case& c : cases) {
        const FitResultsDisplay shown = ComposeFitResults(ResultWith(c.q, 500, 20), false, calibration);
        EXPECT_EQ(shown.judgementColour, c.colour) << c.q;
        EXPECT_EQ(shown.statusText, c.status) << c.q;
        EXPECT_EQ(shown.chiSquareText, c.chiSquareText) << c.q;
    }
}

TEST(FitDisplay, ValuesAndErrors) {
    AcquisitionState calibration;
    FitResultsDisplay shown = ComposeFitResults(ResultWith(1, 661.7, 45.5, 0.0372, 0.91), false, calibration);
    EXPECT_EQ(shown.fwhmText, "FWHM, [%]:  6.876");
    EXPECT_EQ(shown.centreText, "Center, [ch.]:  661.70");
    EXPECT_EQ(shown.fwhmErrorText, "0.138");  // 100 * 0.91 / 661.7
    EXPECT_EQ(shown.centreErrorText, "0.04");
    EXPECT_EQ(shown.fitCentre, 661.7f);
    EXPECT_EQ(shown.energyText, "Energy, [keV]:   not calibrated");

    // The precision follows the percentage's value: 10 and above with two decimals.
    EXPECT_EQ(ComposeFitResults(ResultWith(1, 100, 9.999), false, calibration).fwhmText, "FWHM, [%]:  9.999");
    EXPECT_EQ(ComposeFitResults(ResultWith(1, 100, 10), false, calibration).fwhmText, "FWHM, [%]:  10.00");

    // No error reported (non-positive diagonal of the inverse).
    shown = ComposeFitResults(ResultWith(1, 300, 10), false, calibration);
    EXPECT_EQ(shown.fwhmErrorText, "0.000");
    EXPECT_EQ(shown.centreErrorText, "0.00");
}

TEST(FitDisplay, RecordWithoutACentreHasNoPercentages) {
    AcquisitionState calibration;
    const FitResultsDisplay shown = ComposeFitResults(FitResult{}, false, calibration);
    EXPECT_EQ(shown.fwhmText, "FWHM, [%]:  undefined");
    EXPECT_EQ(shown.fwhmErrorText, "undefined");
    EXPECT_EQ(shown.centreText, "Center, [ch.]:  0.00");
    EXPECT_EQ(shown.centreErrorText, "0.00");
    EXPECT_EQ(shown.fitCentre, 0.0f);
    EXPECT_EQ(shown.judgementColour, JudgementGreen);
}

TEST(FitDisplay, EnergyOnlyWithACalibrationInForceAndApart) {
    AcquisitionState calibration;
    calibration.CalCh1 = 100;
    calibration.CalE1 = 200;
    calibration.CalCh2 = 600;
    calibration.CalE2 = 1200;
    const FitResult r = ResultWith(1, 300.5, 10);
    EXPECT_EQ(ComposeFitResults(r, true, calibration).energyText, "Energy, [keV]:  601.00");
    EXPECT_EQ(ComposeFitResults(r, false, calibration).energyText, "Energy, [keV]:   not calibrated");

    // Stored as single precision: 661.005 (just below in double) rounds up as a float.
    calibration.CalCh1 = 0;
    calibration.CalE1 = 0;
    calibration.CalCh2 = 1000;
    calibration.CalE2 = 1000;
    EXPECT_EQ(ComposeFitResults(ResultWith(1, 661.005, 10), true, calibration).energyText,
              "Energy, [keV]:  661.01");

    // Channels less than one apart give no energy.
    calibration.CalCh1 = 100;
    calibration.CalCh2 = 100.9f;
    EXPECT_EQ(ComposeFitResults(r, true, calibration).energyText, "Energy, [keV]:   not calibrated");
    calibration.CalCh2 = 99.0f;
    EXPECT_NE(ComposeFitResults(r, true, calibration).energyText, "Energy, [keV]:   not calibrated");
}
