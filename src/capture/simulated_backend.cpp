#include "capture/simulated_backend.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "capture/pulse_synth.h"

namespace {

// Plays the synthetic signal on its own thread, paced by the clock: one buffer every 0.1 s.
class SimulatedSource : public CaptureSource {
public:
    explicit SimulatedSource(const GammaSource& source) : synth_(std::random_device{}(), source) {}
    ~SimulatedSource() override { Stop(); }

    int Start(FrameSink& sink) override {
        Stop();
        running_ = true;
        thread_ = std::thread([this, &sink] { Run(sink); });
        return CaptureOk;
    }

    void Stop() override {
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    void Run(FrameSink& sink) {
        using Clock = std::chrono::steady_clock;
        const auto period = std::chrono::microseconds(100000);
        auto due = Clock::now() + period;
        std::unique_lock lock(mutex_);
        while (running_) {
            if (wake_.wait_until(lock, due, [this] { return !running_; })) break;
            lock.unlock();
            synth_.Generate(frames_.data(), BufferFrames);
            sink.Push(frames_.data(), BufferFrames);
            lock.lock();
            due += period;
        }
    }

    PulseSynth synth_;
    std::array<StereoFrame, BufferFrames> frames_{};
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
};

}  // namespace

std::string SimulatedBackend::DeviceName(int) {
    const std::string plain = "Simulated detector";
    return &source_ == SimulatedSources().front() ? plain : plain + ": " + source_.name;
}

int SimulatedBackend::Open(int index, std::unique_ptr<CaptureSource>& source) {
    if (index != 0) return CaptureBadDevice;
    source = std::make_unique<SimulatedSource>(source_);
    return CaptureOk;
}
