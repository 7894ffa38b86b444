#pragma once
#include <string>

#include "files/read_failure.h"

// Why a file could not be written in its folder, or "" when it looks possible; checked before a long
// run so that the run is not wasted. Writing can still fail later.
std::string WriteFailure(const std::string& path);
