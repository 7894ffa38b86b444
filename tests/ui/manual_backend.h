#pragma once
// A capture backend for window tests: one device whose frames the test pushes by hand, as the
// device's thread would.
#include <vector>

#include "capture/capture_backend.h"

class ManualBackend : public CaptureBackend {
public:
    class Source : public CaptureSource {
    public:
        explicit Source(ManualBackend& owner) : owner_(owner) {}
        ~Source() override { owner_.sink = nullptr; }
        int Start(FrameSink& sink) override {
            owner_.sink = &sink;
            ++owner_.starts;
            return CaptureOk;
        }
        void Stop() override { owner_.sink = nullptr; }

    private:
        ManualBackend& owner_;
    };

    int DeviceCount() override { return 1; }
    std::string DeviceName(int) override { return "Manual test device"; }
    int DefaultDevice() override { return 0; }
    int Open(int index, std::unique_ptr<CaptureSource>& source) override {
        if (index != 0) return CaptureBadDevice;
        ++opens;
        source = std::make_unique<Source>(*this);
        return CaptureOk;
    }
    std::string ErrorText(int) override { return {}; }

    // Delivers one buffer of frames whose left samples all hold `left`.
    void PushBuffer(int16_t left) {
        std::vector<StereoFrame> frames(BufferFrames, StereoFrame{left, static_cast<int16_t>(-left)});
        sink->Push(frames.data(), frames.size());
    }

    // Delivers one buffer whose left samples are given, followed by zeros.
    void PushLeft(const std::vector<int16_t>& left) {
        std::vector<StereoFrame> frames(BufferFrames, StereoFrame{0, 0});
        for (size_t i = 0; i < left.size() && i < frames.size(); ++i) frames[i].left = left[i];
        sink->Push(frames.data(), frames.size());
    }

    FrameSink* sink = nullptr;
    int opens = 0;
    int starts = 0;
};
