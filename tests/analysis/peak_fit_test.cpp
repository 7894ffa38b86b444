#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

#include "analysis/fit_seed.h"
#include "analysis/peak_fit.h"
#include "dsp/capture_format.h"

namespace {

using Spectrum = std::array<int32_t, HistogramStorage>;

// Noise-free counts of a Gaussian (given by its FWHM) on a straight background, rounded.
Spectrum GaussianPeak(double amplitude, double centre, double fwhm, double intercept, double slope) {
    Spectrum h{};
    for (int x = 0; x < SpectrumChannels; ++x) {
        const double d = (x - centre) / fwhm;
        h[x] = static_cast<int32_t>(
            std::lround(amplitude * std::exp(-4 * std::log(2.0) * d * d) + x / 1024.0 * slope + intercept));
    }
    return h;
}

}  // namespace

TEST(PeakModel, GaussianOnALineWithALastingWidthFloor) {
    PeakFit fit;
    Spectrum h{};
    fit.SetFitStart(512, 10, 100, 500, 20, h.data(), 400, 600);
    EXPECT_DOUBLE_EQ(fit.PeakModel(500), 100 + 500 / 1024.0 * 512 + 10);
    EXPECT_NEAR(fit.PeakModel(510), 50 + 510 / 1024.0 * 512 + 10, 1e-9) << "half height at half the FWHM";

    // Ten widths out the Gaussian is held at its value there instead of falling further.
    fit.SetFitStart(0, 0, 100, 500, 20, h.data(), 400, 600);
    EXPECT_GT(fit.PeakModel(700), 0.0);
    EXPECT_EQ(fit.PeakModel(900), fit.PeakModel(700));
    EXPECT_EQ(fit.PeakModel(100), fit.PeakModel(700));

    fit.State.width = 0.25;
    EXPECT_NEAR(fit.PeakModel(500.5), 50, 1e-9);
    EXPECT_EQ(fit.State.width, 1.0) << "the floor stays in the state";
    fit.State.width = -3;
    fit.PeakModel(0);
    EXPECT_EQ(fit.State.width, 1.0);
}

TEST(FitChiSquare, PoissonWeightsAndChannel1024ReadsZero) {
    Spectrum h{};
    h[1020] = 4;
    h[1021] = 5;
    h[1022] = 9;
    h[1023] = -1;  // read as 4294967295
    PeakFit fit;
    fit.SetFitStart(0, 5, 0, 1022, 2, h.data(), 1020, 1024);
    // Flat model 5: (5-4)^2/4 + 0 + (5-9)^2/9 + (5-n)^2/n + (5-0)^2 for the empty channel 1024.
    const double n = 4294967295.0;
    const double want = (1.0 / 4 + 0 + 16.0 / 9 + (5 - n) * (5 - n) / n + 25) / 5;
    EXPECT_DOUBLE_EQ(fit.FitChiSquare(), want);
}

TEST(FitDerivatives, CentralDifferencesAndIndicesOutsideTheParameters) {
    const Spectrum h = GaussianPeak(300, 500, 20, 50, 0);
    PeakFit fit;
    fit.SetFitStart(0, 45, 280, 502, 22, h.data(), 440, 560);
    const double intercept = fit.State.intercept;

    // The chi-square is quadratic in the intercept: the difference quotients are exact up to rounding.
    const double sumInverse = [&] {
        double s = 0;
        for (int x = 440; x <= 560; ++x) s += 1.0 / h[x];
        return s;
    }();
    EXPECT_NEAR(fit.ChiSquareHessian(FitIntercept, FitIntercept), 2 * sumInverse / 121, 1e-6);
    EXPECT_NEAR(fit.State.intercept, intercept, 1e-12) << "put back up to rounding";
    EXPECT_LT(fit.ChiSquareGradient(FitIntercept), 0) << "the model sits below the counts";

    for (int bad : {-1, 5, 99}) {
        EXPECT_EQ(fit.ChiSquareGradient(bad), 0.0);
        EXPECT_EQ(fit.ChiSquareHessian(bad, 0), 0.0);
        EXPECT_EQ(fit.ChiSquareHessian(0, bad), 0.0);
    }
}
