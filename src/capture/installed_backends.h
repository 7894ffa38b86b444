#pragma once
#include <vector>

#include "capture/capture_backend.h"

// The process's capture backends: the sound system's input devices, then one simulated detector per
// simulated source.
// They live until the process ends.
std::vector<CaptureBackend*> InstalledCaptureBackends();
