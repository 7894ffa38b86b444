#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads an isotope list: plain text lines (CR LF, LF or CR), every line up to the first empty one.
// Returns nothing when the file cannot be opened. Reads at most a few megabytes.
std::optional<std::vector<std::string>> ReadIsotopeList(const std::string& path);
// The same rules over text in memory.
std::vector<std::string> ParseIsotopeList(std::string_view text);

// The program's own list, IsotopeListName, looked up in the current folder, then in the
// executable's folder. Nothing when neither has one.
inline constexpr const char* IsotopeListName = "isotopes.ini";
std::optional<std::vector<std::string>> ReadProgramIsotopeList(const std::string& executableFolder);
