#pragma once
#include <string>
#include <vector>

#include "capture/capture_backend.h"

// The process's capture backends: the sound system's input devices, then one simulated detector per
// simulated source.
// They live until the process ends.
std::vector<CaptureBackend*> InstalledCaptureBackends();

// One line for each kind of capture source the program has, for the user to read: the sound system
// (with PortAudio's version), the simulated detector with its sources, and the replay of a recording.
std::vector<std::string> CaptureBackendDescriptions();
