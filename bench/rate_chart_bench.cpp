// One redraw of the count-rate chart, as its window runs it once a second, over runs of a day and
// of a week: the whole history is read on every redraw, so the cost grows with the run.
#include <benchmark/benchmark.h>

#include <QImage>
#include <memory>

#include "gui_application.h"
#include "plot/rate_chart.h"

namespace {

void BM_DrawRateChart(benchmark::State& bench) {
    EnsureGuiApplication();
    auto history = std::make_unique<CountRateHistory>();
    for (int64_t s = 0; s < bench.range(0); ++s)
        history->Append({static_cast<uint32_t>(500 + (s * 7919) % 61), static_cast<float>(40 + (s * 31) % 13)});
    RateChartRenderer chart;
    QImage image;
    const QFont font = QGuiApplication::font();
    for (auto _ : bench) {
        chart.Draw(image, {1000, 400}, *history, font);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DrawRateChart)->Arg(3600)->Arg(86400)->Arg(7 * 86400)->Unit(benchmark::kMillisecond);

}  // namespace
