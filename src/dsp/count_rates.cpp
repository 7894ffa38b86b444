#include "dsp/count_rates.h"

namespace {
constexpr uint64_t MinRateBuffers = 1;  // the averages show once a buffer's time has passed
constexpr double SecondOpens = 0.95;    // the one-second readout fires strictly inside this window
constexpr double SecondCloses = 1.05;
}  // namespace

CountRates ReadCountRates(AcquisitionState& state) {
    CountRates rates;
    if (state.Buffers >= MinRateBuffers) {
        const double seconds = state.TotalTime();
        rates.average = static_cast<float>(state.TotalPulses / seconds);
        state.WindowCps = static_cast<float>(static_cast<double>(state.WindowPulses) / seconds);
        rates.window = state.WindowCps;
    }
    const double second = state.SecondTimer();
    const bool inWindow = second > SecondOpens && second < SecondCloses;
    const bool overdue = second > SecondCloses;
    if (inWindow || overdue) {
        rates.lastSecond = inWindow ? state.SecondPulses : static_cast<uint32_t>(state.SecondPulses / second);
        state.SecondPulses = 0;
        state.SecondBuffers = 0;
    }
    return rates;
}
