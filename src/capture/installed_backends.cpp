#include "capture/installed_backends.h"

#include "capture/simulated_backend.h"

std::vector<CaptureBackend*> InstalledCaptureBackends() {
    static SimulatedBackend simulated;
    return {&simulated};
}
