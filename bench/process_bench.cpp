// halvermoss-cli process end to end over a 10-minute synthetic recording: WAV reading, the signal
// path, the summary and the spectrum file. "x_realtime" is seconds of sound per second of CPU time.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/pulse_synth.h"
#include "cli/cmd_process.h"

namespace {

constexpr int RecordingSeconds = 600;

// The recording, made once per benchmark run in a temporary folder removed at exit.
class Recording {
public:
    Recording() {
        std::string pattern = (std::filesystem::temp_directory_path() / "halvermoss-bench-XXXXXX").string();
        folder_ = mkdtemp(pattern.data());
        SF_INFO info{};
        info.samplerate = SampleRateHz;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(Wav().c_str(), SFM_WRITE, &info);
        PulseSynth synth(42);
        std::vector<StereoFrame> frames(SampleRateHz);
        std::vector<int16_t> samples(2 * frames.size());
        for (int second = 0; second < RecordingSeconds; ++second) {
            synth.Generate(frames.data(), static_cast<int>(frames.size()));
            for (size_t i = 0; i < frames.size(); ++i) {
                samples[2 * i] = frames[i].left;
                samples[2 * i + 1] = frames[i].right;
            }
            sf_writef_short(file, samples.data(), static_cast<sf_count_t>(frames.size()));
        }
        sf_close(file);
    }
    ~Recording() { std::filesystem::remove_all(folder_); }

    std::string Wav() const { return (folder_ / "ten-minutes.wav").string(); }
    std::string File(const char* name) const { return (folder_ / name).string(); }

private:
    std::filesystem::path folder_;
};

const Recording& TenMinutes() {
    static const Recording recording;
    return recording;
}

void ProcessBench(benchmark::State& bench, bool filterOn) {
    const Recording& recording = TenMinutes();
    ProcessOptions options;
    options.input = recording.Wav();
    options.output = recording.File("spectrum.dat");
    if (filterOn) {
        options.settings = recording.File("filter-on.ini");
        std::ofstream(options.settings) << "[Settings]\r\nLPF_on=1\r\n";
    }
    std::ostringstream out, err;
    for (auto _ : bench) {
        out.str("");
        if (RunProcess(options, out, err) != ProcessOk) {
            bench.SkipWithError(err.str().c_str());
            break;
        }
    }
    bench.counters["x_realtime"] =
        benchmark::Counter(RecordingSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK_CAPTURE(ProcessBench, filter_off, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ProcessBench, filter_on, true)->Unit(benchmark::kMillisecond);
