#include "dsp/count_rates.h"

namespace {
constexpr float MinRateTime = 0.1f;   // no rate before more than this much time has accumulated
constexpr float SecondOpens = 0.95f;  // the one-second readout fires strictly inside this window
constexpr float SecondCloses = 1.05f;
}  // namespace

CountRates ReadCountRates(AcquisitionState& state) {
    CountRates rates;
    if (state.TotalTime > MinRateTime) {
        rates.average = static_cast<float>(state.TotalPulses) / state.TotalTime;
        state.WindowCps = static_cast<float>(state.WindowPulses) / state.TotalTime;
        rates.window = state.WindowCps;
    }
    const float second = state.SecondTimer;
    const bool inWindow = second > SecondOpens && second < SecondCloses;
    const bool overdue = second > SecondCloses;
    if (inWindow || overdue) {
        rates.lastSecond = inWindow ? state.SecondPulses : static_cast<uint32_t>(state.SecondPulses / second);
        state.SecondPulses = 0;
        state.SecondTimer = 0.0f;
    }
    return rates;
}
