// The per-buffer signal path (left channel, low-pass, filter switch, pulse detector) over a
// synthetic Cs-137 recording, and the pulse detector alone over its left channel, both as the
// signal path runs it and as the plain per-sample scan it must match. "x_realtime" is seconds of
// sound processed per second of CPU time.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "capture/pulse_synth.h"
#include "dsp/buffer_processing.h"
#include "dsp/pulse_detector.h"

namespace {

constexpr int RecordingBuffers = 100;  // 10 s of sound, cycled
constexpr double BufferSeconds = 0.1;

const std::vector<StereoFrame>& Recording() {
    static const std::vector<StereoFrame> frames = [] {
        std::vector<StereoFrame> f(static_cast<size_t>(RecordingBuffers) * BufferFrames);
        PulseSynth(42).Generate(f.data(), static_cast<int>(f.size()));
        return f;
    }();
    return frames;
}

const std::vector<int16_t>& LeftChannel() {
    static const std::vector<int16_t> left = [] {
        std::vector<int16_t> samples;
        for (const StereoFrame& frame : Recording()) samples.push_back(frame.left);
        return samples;
    }();
    return left;
}

void SignalPathBench(benchmark::State& bench, bool filterOn, float lpfHz) {
    const auto& frames = Recording();
    auto path = std::make_unique<SignalPath>();
    auto state = std::make_unique<AcquisitionState>();
    PulseSettings settings;
    settings.LpfHz = lpfHz;
    int64_t buffers = 0;
    for (auto _ : bench) {
        const StereoFrame* buffer = frames.data() + (buffers % RecordingBuffers) * BufferFrames;
        ProcessCapturedBuffer(buffer, *path, *state, settings, filterOn);
        ++buffers;
    }
    benchmark::DoNotOptimize(state->TotalPulses);
    bench.counters["x_realtime"] = benchmark::Counter(static_cast<double>(buffers) * BufferSeconds,
                                                      benchmark::Counter::kIsRate);
    bench.counters["pulses_per_buffer"] = static_cast<double>(state->TotalPulses) / static_cast<double>(buffers);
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

BENCHMARK_CAPTURE(SignalPathBench, filter_off, false, 20000.0f);
BENCHMARK_CAPTURE(SignalPathBench, filter_on, true, 20000.0f);
BENCHMARK_CAPTURE(SignalPathBench, filter_off_lpf_1000, false, 1000.0f);
BENCHMARK_CAPTURE(SignalPathBench, filter_on_lpf_1000, true, 1000.0f);
BENCHMARK(DetectorBench<DetectPulses>)->Name("DetectPulses");
BENCHMARK(DetectorBench<DetectPulsesPerSample>)->Name("DetectPulsesPerSample");
