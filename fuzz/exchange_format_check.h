#pragma once
// What every fuzz target of a spectrum exchange format checks: a file that reads is written again
// in the same format and reads back with the same counts and the same things known.
#include <cstdlib>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

inline void Require(bool condition) {
    if (!condition) std::abort();
}

using ParseFunction = std::optional<SpectrumRecord> (*)(std::string_view text, std::string* cause);
using TextFunction = std::string (*)(const SpectrumRecord& record);

inline void CheckRoundTrip(std::string_view text, ParseFunction parse, TextFunction write) {
    std::string cause;
    const auto record = parse(text, &cause);
    if (!record) {
        Require(!cause.empty());  // a refusal always says why
        return;
    }
    const auto again = parse(write(*record), &cause);
    Require(again.has_value());
    Require(again->counts == record->counts);
    Require(again->calibration.size() == record->calibration.size());
}
