#pragma once
#include "capture/capture_backend.h"

// The built-in simulated detector: one device, "Simulated detector", that plays a synthetic
// Cs-137 spectrum in real time, one buffer every 0.1 s. It is listed after the system's devices.
class SimulatedBackend : public CaptureBackend {
public:
    int DeviceCount() override { return 1; }
    std::string DeviceName(int) override { return "Simulated detector"; }
    int DefaultDevice() override { return 0; }
    int Open(int index, std::unique_ptr<CaptureSource>& source) override;
    std::string ErrorText(int) override { return {}; }
};
