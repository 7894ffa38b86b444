#include "files/autosave_file.h"

#include <filesystem>

std::string AutosavePathBeside(const std::string& file) {
    return (std::filesystem::path(file).parent_path() / AutosaveFileName).string();
}

bool AutosaveDue(uint64_t countedBuffers, int32_t minutes) {
    if (minutes <= 0 || countedBuffers == 0) return false;
    return countedBuffers % (static_cast<uint64_t>(minutes) * BuffersPerMinute) == 0;
}
