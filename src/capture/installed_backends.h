#pragma once
#include <vector>

#include "capture/capture_backend.h"

// The process's capture backends in device-numbering order: the sound system's input devices
// first, then the simulated detector. They live until the process ends.
std::vector<CaptureBackend*> InstalledCaptureBackends();
