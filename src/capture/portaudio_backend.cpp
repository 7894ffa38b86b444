#include "capture/portaudio_backend.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <portaudio.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int CaptureChannels = 2;
constexpr auto WatchPeriod = std::chrono::milliseconds(200);
// Stopping a stream normally takes milliseconds; a driver stuck in a read never returns at all.
constexpr auto StopLimit = std::chrono::seconds(1);
constexpr double MaxPlausibleGapSeconds = 3600;

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

// ALSA reports every device it probes on stderr, and libjack reports a missing JACK server there;
// neither is an error of ours. PortAudio links libjack, so its message hooks are found at run time
// without linking it ourselves.
void SilenceSoundLibraries() {
    snd_lib_error_set_handler(QuietAlsa);
    using SetJackHook = void (*)(void (*)(const char*));
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"}) {
        if (auto set = reinterpret_cast<SetJackHook>(dlsym(RTLD_DEFAULT, name))) set(QuietJack);
    }
}

// PortAudio for the whole process: started once on first use, with the list of input devices
// taken then (PortAudio does not notice devices added later anyway).
struct PortAudioSession {
    PortAudioSession() {
        SilenceSoundLibraries();
        initResult = Pa_Initialize();
        if (initResult != paNoError) return;
        // The default input first: PortAudio's own first input is often a raw hardware device that
        // the desktop's sound server holds, so device 0 would fail where the default works.
        const PaDeviceIndex defaultInput = Pa_GetDefaultInputDevice();
        AddInput(defaultInput);
        const PaDeviceIndex count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < count; ++i)
            if (i != defaultInput) AddInput(i);
    }
    void AddInput(PaDeviceIndex device) {
        const PaDeviceInfo* info = device >= 0 ? Pa_GetDeviceInfo(device) : nullptr;
        if (info && info->maxInputChannels > 0) inputs.push_back({device, info->name ? info->name : ""});
    }
    ~PortAudioSession() {
        // Terminating would wait for an abandoned stream forever.
        if (initResult == paNoError && !streamAbandoned) Pa_Terminate();
    }

    struct Input {
        PaDeviceIndex device;
        std::string name;
    };
    PaError initResult = paNotInitialized;
    std::vector<Input> inputs;
    std::atomic<bool> streamAbandoned{false};
};

PortAudioSession& Session() {
    static PortAudioSession session;
    return session;
}

// What PortAudio's thread touches. It is shared with whoever stops the stream, so that a stream
// which cannot be stopped still calls into something alive.
struct StreamTap {
    std::atomic<FrameSink*> sink{nullptr};
    std::atomic<int> inCallback{0};
    std::atomic<Clock::rep> lastBlock{0};
    std::atomic<bool> finished{false};
    double expectedStart = std::numeric_limits<double>::quiet_NaN();  // PortAudio's thread only

    // After this returns the callback no longer reaches the sink.
    void Detach() {
        sink.store(nullptr);
        while (inCallback.load() != 0) std::this_thread::yield();
    }

    static int Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo* time,
                        PaStreamCallbackFlags status, void* user) {
        auto& tap = *static_cast<StreamTap*>(user);
        // PortAudio may cancel its thread to stop a stream; never halfway through handing frames on.
        int cancelState = 0;
        pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
        tap.lastBlock.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        const double start = time ? time->inputBufferAdcTime : 0.0;
        tap.inCallback.fetch_add(1);
        if (FrameSink* sink = tap.sink.load()) {
            if (status & paInputOverflow) sink->ReportLost(FramesLostInOverflow(tap.expectedStart, start));
            if (input) sink->Push(static_cast<const StereoFrame*>(input), frames);
        }
        tap.inCallback.fetch_sub(1);
        tap.expectedStart = start + static_cast<double>(frames) / SampleRateHz;
        pthread_setcancelstate(cancelState, nullptr);
        return paContinue;
    }

    static void Finished(void* user) { static_cast<StreamTap*>(user)->finished.store(true); }
};

// One opened PortAudio input stream. A watchdog reports a stream that ends by itself or falls
// silent, since PortAudio tells the callback nothing when a device goes away.
class PortAudioSource : public CaptureSource {
public:
    PortAudioSource(PaStream* stream, std::shared_ptr<StreamTap> tap, std::string name)
        : stream_(stream), tap_(std::move(tap)), name_(std::move(name)) {}
    ~PortAudioSource() override { Stop(); }

    int Start(FrameSink& sink) override {
        if (!stream_) return CaptureNotOpen;
        StopWatchdog();
        tap_->finished.store(false);
        tap_->lastBlock.store(Clock::now().time_since_epoch().count());
        tap_->sink.store(&sink);
        const PaError result = Pa_StartStream(stream_);
        if (result != paNoError) {
            tap_->Detach();
            return result;
        }
        {
            std::lock_guard lock(watchMutex_);
            watching_ = true;
        }
        watchdog_ = std::thread([this, &sink] { Watch(sink); });
        return CaptureOk;
    }

    // Ends the stream for good.
    void Stop() override {
        StopWatchdog();
        tap_->Detach();
        if (stream_) CloseStream();
    }

private:
    void Watch(FrameSink& sink) {
        std::unique_lock lock(watchMutex_);
        while (!wake_.wait_for(lock, WatchPeriod, [this] { return !watching_; })) {
            const auto silent = Clock::now() - Clock::time_point(Clock::duration(tap_->lastBlock.load()));
            std::string fault;
            if (tap_->finished.load())
                fault = "The input device \"" + name_ + "\" stopped.";
            else if (silent > PortAudioStallLimit)
                fault = "The input device \"" + name_ + "\" has delivered no sound for " +
                        std::to_string(PortAudioStallLimit.count() / 1000) + " s.";
            if (!fault.empty()) {
                sink.ReportFault(fault);
                return;
            }
        }
    }

    void StopWatchdog() {
        {
            std::lock_guard lock(watchMutex_);
            watching_ = false;
        }
        wake_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
    }

    // Aborting needs no draining for an input. A driver blocked inside a read ignores even that,
    // so the stream is given up after a while rather than hanging the caller.
    void CloseStream() {
        auto closed = std::make_shared<std::promise<void>>();
        std::future<void> done = closed->get_future();
        std::thread([stream = stream_, tap = tap_, closed] {
            Pa_AbortStream(stream);
            Pa_CloseStream(stream);
            closed->set_value();
        }).detach();
        if (done.wait_for(StopLimit) == std::future_status::timeout) Session().streamAbandoned.store(true);
        stream_ = nullptr;
    }

    PaStream* stream_;
    std::shared_ptr<StreamTap> tap_;
    std::string name_;
    std::thread watchdog_;
    std::mutex watchMutex_;
    std::condition_variable wake_;
    bool watching_ = false;
};

}  // namespace

int PortAudioBackend::DeviceCount() { return static_cast<int>(Session().inputs.size()); }

std::string PortAudioBackend::DeviceName(int index) {
    const auto& inputs = Session().inputs;
    return index >= 0 && index < static_cast<int>(inputs.size()) ? inputs[index].name : std::string();
}

int PortAudioBackend::DefaultDevice() {
    const auto& inputs = Session().inputs;
    return !inputs.empty() && inputs.front().device == Pa_GetDefaultInputDevice() ? 0 : -1;
}

int PortAudioBackend::Open(int index, std::unique_ptr<CaptureSource>& source) {
    PortAudioSession& session = Session();
    if (index < 0 || index >= static_cast<int>(session.inputs.size())) return CaptureBadDevice;
    const PortAudioSession::Input& input = session.inputs[index];
    const PaDeviceInfo* info = Pa_GetDeviceInfo(input.device);
    if (!info) return paInvalidDevice;

    PaStreamParameters parameters{};
    parameters.device = input.device;
    parameters.channelCount = CaptureChannels;
    parameters.sampleFormat = paInt16;
    // Buffers are taken 0.1 s at a time; a generous device buffer rides out a busy moment.
    parameters.suggestedLatency = info->defaultHighInputLatency;

    auto tap = std::make_shared<StreamTap>();
    PaStream* stream = nullptr;
    const PaError result = Pa_OpenStream(&stream, &parameters, nullptr, SampleRateHz, paFramesPerBufferUnspecified,
                                         paNoFlag, &StreamTap::Callback, tap.get());
    if (result != paNoError) return result;
    Pa_SetStreamFinishedCallback(stream, &StreamTap::Finished);
    source = std::make_unique<PortAudioSource>(stream, std::move(tap), input.name);
    return CaptureOk;
}

std::string PortAudioBackend::ErrorText(int code) {
    // PortAudio's codes run upward from paNotInitialized (-10000).
    if (code < paNotInitialized || code >= paNotInitialized + 1000) return {};
    std::string text = Pa_GetErrorText(code);
    if (code == paUnanticipatedHostError) {
        const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
        if (host && host->errorText && *host->errorText) text += std::string(": ") + host->errorText;
    }
    return text;
}

uint64_t FramesLostInOverflow(double expectedStart, double actualStart) {
    const double gapSeconds = actualStart - expectedStart;  // NaN when either is unknown
    if (!(gapSeconds * SampleRateHz >= 1.0) || gapSeconds > MaxPlausibleGapSeconds) return 1;
    return static_cast<uint64_t>(std::llround(gapSeconds * SampleRateHz));
}
