#include <benchmark/benchmark.h>

#include <QImage>
#include <array>
#include <cmath>
#include <random>

#include "analysis/fit_seed.h"
#include "analysis/peak_fit.h"
#include "dsp/capture_format.h"
#include "gui_application.h"
#include "plot/vector_state.h"

namespace {

using Spectrum = std::array<ChannelCount, HistogramStorage>;

// A Poisson spectrum with a peak, seeded over the widest selection the mouse can make, 0..1024.
PeakFit SeededWholeSpectrum(Spectrum& h) {
    std::mt19937 generator(7);
    for (int x = 0; x < SpectrumChannels; ++x) {
        const double d = (x - 480.0) / 40;
        const double mean = 500 * std::exp(-4 * std::log(2.0) * d * d) + 200 - x / 1024.0 * 150;
        h[x] = std::poisson_distribution<ChannelCount>(mean)(generator);
    }
    PeakFit seeded;
    StartFitFromSeed(seeded, ComputeFitSeed(h.data(), 0, 1024), h.data(), 0, 1024);
    return seeded;
}

void StepFrom(benchmark::State& state, const PeakFit& start) {
    for (auto _ : state) {
        PeakFit fit = start;
        benchmark::DoNotOptimize(fit.FitPeak());
        benchmark::DoNotOptimize(fit.Result);
    }
}

// One fit step over 0..1024 from the seed: what the buffer cycle spends on the fit every 0.1 s at most.
void BM_FitPeakStepWholeSpectrum(benchmark::State& state) {
    Spectrum h{};
    StepFrom(state, SeededWholeSpectrum(h));
}
BENCHMARK(BM_FitPeakStepWholeSpectrum)->Unit(benchmark::kMillisecond);

// The same once the fit has settled, from the first state whose Newton move is refused and replaced:
// the dearest kind of step.
void BM_FitPeakStepWholeSpectrumReplaced(benchmark::State& state) {
    Spectrum h{};
    PeakFit fit = SeededWholeSpectrum(h);
    for (int step = 0; step < 1000; ++step) {
        const PeakFit before = fit;
        fit.FitPeak();
        if (fit.Guard.damped > before.Guard.damped) {
            StepFrom(state, before);
            return;
        }
    }
    state.SkipWithError("no step was replaced");
}
BENCHMARK(BM_FitPeakStepWholeSpectrumReplaced)->Unit(benchmark::kMillisecond);

// A fit step right after a Qt fill, as in the window where the spectrum was painted last: /0 as Qt
// leaves the AVX state, /1 with it cleared first, as the buffer cycle does.
void BM_FitPeakStepAfterQtFill(benchmark::State& state) {
    EnsureGuiApplication();
    Spectrum h{};
    const PeakFit start = SeededWholeSpectrum(h);
    QImage image(256, 64, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        if (state.range(0) == 1) ClearUpperVectorState();
        PeakFit fit = start;
        benchmark::DoNotOptimize(fit.FitPeak());
        benchmark::DoNotOptimize(fit.Result);
    }
}
BENCHMARK(BM_FitPeakStepAfterQtFill)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
