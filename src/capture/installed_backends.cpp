#include "capture/installed_backends.h"

#include <portaudio.h>

#include <memory>

#include "capture/portaudio_backend.h"
#include "capture/simulated_backend.h"

namespace {

// One simulated detector per source, numbered in the order SimulatedSources offers them.
std::vector<std::unique_ptr<SimulatedBackend>> MakeSimulatedDetectors() {
    std::vector<std::unique_ptr<SimulatedBackend>> detectors;
    for (const GammaSource* source : SimulatedSources()) detectors.push_back(std::make_unique<SimulatedBackend>(*source));
    return detectors;
}

}  // namespace

std::vector<CaptureBackend*> InstalledCaptureBackends() {
    static PortAudioBackend soundSystem;
    static const std::vector<std::unique_ptr<SimulatedBackend>> simulated = MakeSimulatedDetectors();
    std::vector<CaptureBackend*> backends{&soundSystem};
    for (const auto& detector : simulated) backends.push_back(detector.get());
    return backends;
}

std::vector<std::string> CaptureBackendDescriptions() {
    std::string sources;
    for (const GammaSource* source : SimulatedSources()) sources += (sources.empty() ? "" : ", ") + std::string(source->name);
    // The version needs no started PortAudio: asking for it scans no device.
    return {std::string("Sound card input: ") + Pa_GetVersionInfo()->versionText, "Simulated detector: " + sources,
            "Replay of a WAV recording"};
}
