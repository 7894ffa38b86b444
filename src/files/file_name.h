#pragma once
#include <string>

// The path with the extension of its last component replaced by `extension` (".ini", ".dat"); a name
// without an extension gets it appended. A dot in a folder name is not an extension.
std::string ReplaceExtension(const std::string& path, const std::string& extension);
