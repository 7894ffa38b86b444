#include "analysis/fit_display.h"

#include "analysis/calibration.h"
#include "analysis/fit_seed.h"
#include "analysis/fixed_text.h"

namespace {

// Chi-square per channel: a sound fit of Poisson counts lands near 1.
constexpr double GoodFitLow = 0.666;
constexpr double GoodFitHigh = 1.5;
constexpr double SuspectFit = 10;
constexpr double FailedFit = 100;

const char* const NoPercentage = "undefined";

}  // namespace

FitResultsDisplay ComposeFitResults(const FitResult& result, bool calibrationInForce,
                                    const AcquisitionState& calibration) {
    FitResultsDisplay shown;
    const double q = result.chiSquare;
    const double c = result.parameters[FitCentre];
    const double w = result.parameters[FitWidth];

    shown.chiSquareText = "xi_2: " + FixedText(q, 3);
    if (q <= SuspectFit) {
        shown.judgementColour = JudgementGreen;
        shown.statusText = "In situ Least Squares Fit.";
    }
    if (q > SuspectFit) {
        shown.judgementColour = JudgementYellow;
        shown.statusText = "Least Squares Fit: too high xi_2, correct model supposes a value near 1.";
    }
    if (q > FailedFit) {
        shown.judgementColour = JudgementRed;
        shown.statusText = "Least Squares Fit fault, try new selection.";
        shown.chiSquareText = "xi_2: incorrect";
    }
    if (q >= GoodFitLow && q <= GoodFitHigh) shown.judgementColour = JudgementLime;

    // A centre of 0 only comes from a record no step has completed: it has no percentages.
    const bool percentages = c != 0;
    shown.fwhmText = percentages ? FwhmPercentText(100 * w / c) : std::string("FWHM, [%]:  ") + NoPercentage;
    shown.centreText = "Center, [ch.]:  " + FixedText(c, 2);
    if (calibrationInForce && CalibrationChannelsApart(calibration)) {
        const float energy = static_cast<float>(CalibrationEnergy(calibration, c));
        shown.energyText = "Energy, [keV]:  " + FixedText(energy, 2);
    } else {
        shown.energyText = "Energy, [keV]:   not calibrated";
    }
    shown.fitCentre = static_cast<float>(c);
    shown.fwhmErrorText = percentages ? FixedText(100 * result.errors[FitWidth] / c, 3) : NoPercentage;
    shown.centreErrorText = FixedText(result.errors[FitCentre], 2);
    return shown;
}
