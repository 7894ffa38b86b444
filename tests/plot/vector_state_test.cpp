// Qt's solid fills leave the AVX upper halves in use, which makes every later switch between SSE and
// AVX code slow (std::exp many times over); the spectrum draw must not hand that on to the fit.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <array>
#include <memory>

#include "analysis/peak_fit.h"
#include "plot/spectrum_renderer.h"
#include "plot/vector_state.h"

namespace {

// Dirties the state the way the window's paint does; false where this Qt or processor does not.
bool QtFillLeavesStateInUse() {
    ClearUpperVectorState();
    QImage image(256, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    return UpperVectorStateInUse();
}

}  // namespace

TEST(VectorState, ClearingAfterAQtFillLeavesTheStateClean) {
    if (!QtFillLeavesStateInUse()) GTEST_SKIP() << "Qt's fill leaves no AVX state here";
    ClearUpperVectorState();
    EXPECT_FALSE(UpperVectorStateInUse());
}

TEST(VectorState, TheSpectrumDrawHandsOnACleanState) {
    if (!QtFillLeavesStateInUse()) GTEST_SKIP() << "Qt's fill leaves no AVX state here";
    std::array<ChannelCount, HistogramStorage> counts{};
    for (int x = 0; x < SpectrumChannels; ++x) counts[x] = (x * 7919) % 300;
    PeakFit fit;
    fit.SetFitStart(0, 10, 200, 500, 30, counts.data(), 450, 550);
    SpectrumInputs in;
    in.counts = counts.data();
    in.fit = &fit;
    in.selectionStart = 450;
    in.selectionEnd = 550;
    in.font = QGuiApplication::font();
    const auto renderer = std::make_unique<SpectrumRenderer>();
    const auto state = std::make_unique<AcquisitionState>();
    QImage image;
    // The first draw lays the paper with fills of its own; the second draws over it.
    for (int draw = 0; draw < 2; ++draw) {
        ASSERT_TRUE(renderer->DrawSpectrum(image, {1007, 497}, in, *state));
        EXPECT_FALSE(UpperVectorStateInUse()) << "draw " << draw;
    }
}
