#include "capture/installed_backends.h"

#include "capture/portaudio_backend.h"
#include "capture/simulated_backend.h"

std::vector<CaptureBackend*> InstalledCaptureBackends() {
    static PortAudioBackend soundSystem;
    static SimulatedBackend simulated;
    return {&soundSystem, &simulated};
}
