// One spectrum draw, as the buffer cycle runs it ten times a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "gui_application.h"
#include "plot/spectrum_renderer.h"

namespace {

// A Cs-137-like spectrum: falling continuum, Compton edge and a photopeak near channel 620.
void FillSpectrum(AcquisitionState& state) {
    for (int i = 0; i < SpectrumChannels; ++i) {
        const double continuum = 3000.0 * std::exp(-i / 150.0) + (i < 430 ? 400.0 : 40.0);
        const double peak = 5000.0 * std::exp(-0.5 * std::pow((i - 620) / 18.0, 2));
        state.Histogram[i] = static_cast<ChannelCount>(continuum + peak);
    }
    state.TotalPulses = 1234567;
    state.Buffers = 600;
    state.WindowPulses = 4321;
}

// growing: the photopeak gains counts between draws, as in a running measurement, so that the
// largest count and with it the scale and the value labels change with every draw.
void BM_DrawSpectrum(benchmark::State& bench, bool logView, bool growing) {
    EnsureGuiApplication();
    auto renderer = std::make_unique<SpectrumRenderer>();
    auto state = std::make_unique<AcquisitionState>();
    FillSpectrum(*state);
    PeakFit fit;
    fit.State.slope = 0;
    fit.State.intercept = 60;
    fit.State.amplitude = 5000;
    fit.State.centre = 620;
    fit.State.width = 42;
    SpectrumInputs in;
    in.counts = state->Histogram.data();
    in.logView = logView;
    in.selectionStart = 570;  // an accepted selection: grey channels and the fitted curve
    in.selectionEnd = 670;
    in.fit = &fit;
    in.font = QGuiApplication::font();
    QImage bitmap;
    for (auto _ : bench) {
        if (growing) state->Histogram[620] += 7;
        renderer->DrawSpectrum(bitmap, QSize(1007, 497), in, *state);
        benchmark::DoNotOptimize(bitmap.constBits());
    }
}

BENCHMARK_CAPTURE(BM_DrawSpectrum, linear, false, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawSpectrum, log, true, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DrawSpectrum, linear_growing, false, true)->Unit(benchmark::kMicrosecond);

}  // namespace
