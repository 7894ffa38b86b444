#pragma once
#include "capture/capture_backend.h"
#include "capture/gamma_sources.h"

// The built-in simulated detector: one device, "Simulated detector", that plays a synthetic
// Cs-137 spectrum in real time, one buffer every 0.1 s. It is opened only by its own reserved
// number (SimulatedDeviceFirst), never in place of a system device.
class SimulatedBackend : public CaptureBackend {
public:
    // Plays the given source instead of Cs-137 (see SimulatedSources for the choice).
    SimulatedBackend() : SimulatedBackend(Cs137Source) {}
    explicit SimulatedBackend(const GammaSource& source) : source_(source) {}

    bool Simulated() override { return true; }
    int DeviceCount() override { return 1; }
    std::string DeviceName(int) override { return "Simulated detector"; }
    int DefaultDevice() override { return 0; }
    int Open(int index, std::unique_ptr<CaptureSource>& source) override;
    std::string ErrorText(int) override { return {}; }

    const GammaSource& Source() const { return source_; }

private:
    const GammaSource& source_;
};
