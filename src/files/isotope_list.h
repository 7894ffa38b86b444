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

// The file name of the program's own list (FindIsotopeList says where it is taken from).
inline constexpr const char* IsotopeListName = "isotopes.ini";
