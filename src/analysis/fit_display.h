#pragma once
#include <cstdint>
#include <string>

#include "analysis/peak_fit.h"
#include "dsp/acquisition_state.h"

// Judgement colours of the square beside the chi-square (0xBBGGRR values).
inline constexpr uint32_t JudgementGreen = 32768;
inline constexpr uint32_t JudgementLime = 65280;
inline constexpr uint32_t JudgementYellow = 65535;
inline constexpr uint32_t JudgementRed = 255;

// Everything the peak box and the status bar show for one fit result.
struct FitResultsDisplay {
    std::string chiSquareText;   // chi-square per channel, or "xi_2: incorrect"
    uint32_t judgementColour = 0;
    std::string statusText;
    std::string fwhmText;        // FWHM in percent of the centre
    std::string centreText;      // centre in channels
    std::string energyText;      // peak energy, or that there is no calibration
    float fitCentre = 0;         // what the calibration's '<<' buttons take over
    std::string fwhmErrorText;   // error of the FWHM, in percent of the centre
    std::string centreErrorText; // error of the centre, in channels
};

// Turns a fit result into texts and the judgement colour. The energy is given only while the
// calibration is in force and its two channels lie at least one channel apart.
FitResultsDisplay ComposeFitResults(const FitResult& result, bool calibrationInForce,
                                    const AcquisitionState& calibration);
