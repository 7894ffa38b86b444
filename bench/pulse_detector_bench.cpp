// The pulse detector alone over the left channel of a synthetic Cs-137 recording: the detector as
// the signal path runs it, and the plain per-sample scan it must match. "x_realtime" is seconds of
// sound per second of CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "capture/pulse_synth.h"
#include "dsp/pulse_detector.h"

namespace {

constexpr int RecordingBuffers = 100;  // 10 s of sound, cycled
constexpr double BufferSeconds = 0.1;

const std::vector<int16_t>& LeftChannel() {
    static const std::vector<int16_t> left = [] {
        std::vector<StereoFrame> frames(static_cast<size_t>(RecordingBuffers) * BufferFrames);
        PulseSynth(42).Generate(frames.data(), static_cast<int>(frames.size()));
        std::vector<int16_t> samples(frames.size());
        for (size_t i = 0; i < frames.size(); ++i) samples[i] = frames[i].left;
        return samples;
    }();
    return left;
}

template <void (*Detect)(const int16_t*, AcquisitionState&, const PulseSettings&)>
void DetectorBench(benchmark::State& bench) {
    const auto& left = LeftChannel();
    auto state = std::make_unique<AcquisitionState>();
    const PulseSettings settings;
    int64_t buffers = 0;
    for (auto _ : bench) {
        Detect(left.data() + (buffers % RecordingBuffers) * BufferFrames, *state, settings);
        ++buffers;
    }
    benchmark::DoNotOptimize(state->TotalPulses);
    bench.counters["x_realtime"] = benchmark::Counter(static_cast<double>(buffers) * BufferSeconds,
                                                      benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(DetectorBench<DetectPulses>)->Name("DetectPulses");
BENCHMARK(DetectorBench<DetectPulsesPerSample>)->Name("DetectPulsesPerSample");
