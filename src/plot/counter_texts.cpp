#include "plot/counter_texts.h"

#include <string>

#include "files/printf_text.h"

namespace {
QString Text(const std::string& text) { return QString::fromStdString(text); }
}  // namespace

CounterTexts ComposeCounterTexts(const AcquisitionState& state, const CountRates& rates, bool calibrationInUse) {
    CounterTexts texts;
    texts.totalPulses = Text(PrintfText("TotalPulses: %ld", static_cast<long>(state.TotalPulses)));
    if (rates.average) texts.avgCountSpeed = Text(PrintfText("AvgCountSpeed: %.3f [1/s]", *rates.average));
    if (rates.window) texts.windowCps = Text(PrintfText("cps: %.3f [1/s]", *rates.window));
    if (rates.lastSecond)
        texts.lastSecCountSpeed = Text(PrintfText("LastSecCountSpeed: %ld [1/s]", static_cast<long>(*rates.lastSecond)));
    texts.totalTime = Text(PrintfText("TotalTime: %.1f [s]", state.TotalTime()));
    texts.activityBoxVisible = calibrationInUse;
    const float activity = (state.WindowCps - state.ActBckg) * state.ActSlope;
    texts.activity = Text(PrintfText("A = %.3f [Bq]", activity));
    return texts;
}
