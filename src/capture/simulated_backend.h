#pragma once
#include "capture/capture_backend.h"

// The built-in simulated detector: one device, "Simulated detector", that plays a synthetic
// Cs-137 spectrum in real time, one buffer every 0.1 s. It is opened only by its own reserved
// number (SimulatedDeviceFirst), never in place of a system device.
class SimulatedBackend : public CaptureBackend {
public:
    bool Simulated() override { return true; }
    int DeviceCount() override { return 1; }
    std::string DeviceName(int) override { return "Simulated detector"; }
    int DefaultDevice() override { return 0; }
    int Open(int index, std::unique_ptr<CaptureSource>& source) override;
    std::string ErrorText(int) override { return {}; }
};
