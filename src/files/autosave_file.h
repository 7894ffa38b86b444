#pragma once
#include <cstdint>
#include <string>

// The autosave of a running measurement: an N42 file rewritten every few minutes of counted sound,
// so that a run that ends without a clean close can be taken up again.
inline constexpr char AutosaveFileName[] = "halvermoss-autosave.n42";
inline constexpr int32_t DefaultAutosaveMinutes = 5;
inline constexpr uint64_t BuffersPerMinute = 600;

// The autosave file in the folder of `file` (the current folder for a bare name).
std::string AutosavePathBeside(const std::string& file);

// Whether the spectrum is due to be saved after `countedBuffers` buffers: every `minutes` minutes of
// them, counted in buffers so that the interval is sound measured, not time the program was paused.
// Never for `minutes` of 0 or less.
bool AutosaveDue(uint64_t countedBuffers, int32_t minutes);
