#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <random>

#include "analysis/fit_seed.h"
#include "analysis/peak_fit.h"
#include "dsp/capture_format.h"

namespace {

// One fit step over the widest selection the mouse can make, 0..1024, from the seed of a Poisson
// spectrum: what the buffer cycle spends on the fit every 0.1 s at most.
void BM_FitPeakStepWholeSpectrum(benchmark::State& state) {
    std::array<ChannelCount, HistogramStorage> h{};
    std::mt19937 generator(7);
    for (int x = 0; x < SpectrumChannels; ++x) {
        const double d = (x - 480.0) / 40;
        const double mean = 500 * std::exp(-4 * std::log(2.0) * d * d) + 200 - x / 1024.0 * 150;
        h[x] = std::poisson_distribution<ChannelCount>(mean)(generator);
    }
    PeakFit seeded;
    StartFitFromSeed(seeded, ComputeFitSeed(h.data(), 0, 1024), h.data(), 0, 1024);
    for (auto _ : state) {
        PeakFit fit = seeded;
        benchmark::DoNotOptimize(fit.FitPeak());
        benchmark::DoNotOptimize(fit.Result);
    }
}
BENCHMARK(BM_FitPeakStepWholeSpectrum)->Unit(benchmark::kMillisecond);

}  // namespace
