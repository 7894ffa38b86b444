#pragma once
#include <chrono>
#include <cstdint>

#include "capture/capture_backend.h"

// The sound system's input devices through PortAudio, under PortAudio's names: the default input
// first (index 0), then the others in PortAudio's order. PortAudio is started on first use, once per process, and the list is fixed from then on.
// Result codes of Open are PortAudio's own (negative) error codes.
class PortAudioBackend : public CaptureBackend {
public:
    int DeviceCount() override;
    std::string DeviceName(int index) override;
    int DefaultDevice() override;
    int Open(int index, std::unique_ptr<CaptureSource>& source) override;
    std::string ErrorText(int code) override;
};

// A running stream that delivers nothing for this long has stopped, whatever PortAudio says.
inline constexpr std::chrono::milliseconds PortAudioStallLimit{2000};

// Frames an input overflow cost: the gap between where the previous block ended and where this one
// starts on the device's clock (seconds). PortAudio says that something was lost but not how much,
// so an unknown or implausible gap still counts as one frame: a loss is never reported as none.
uint64_t FramesLostInOverflow(double expectedStart, double actualStart);
