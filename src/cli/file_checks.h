#pragma once
#include <string>

#include "files/read_failure.h"

// Why a file could not be written in its folder, or "" when it looks possible; checked before a long
// run so that the run is not wasted. Writing can still fail later.
std::string WriteFailure(const std::string& path);

// Why a spectrum could not be written to `path`, checked before a run: an extension of no known
// format, a format that needs a start when none will be known (N42), or WriteFailure. "" when it
// looks possible.
std::string SpectrumOutputFailure(const std::string& path, bool startKnown);
