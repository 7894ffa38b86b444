#pragma once
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

// Dates and times as the exchange formats write them. Every field is read with checked parsing and
// range checks, so hostile text gives nothing rather than overflowing or wrapping around.
using StartTime = std::chrono::sys_seconds;  // a measurement's start, UTC, to the second

// A calendar date and time of day with each field in range (years 1..9999, seconds up to 60 for a
// leap second).
struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

CivilTime UtcCivil(StartTime time);
CivilTime LocalCivil(StartTime time);  // in the machine's time zone
StartTime FromUtcCivil(const CivilTime& civil);
// Nothing when the local time does not exist or cannot be represented.
std::optional<StartTime> FromLocalCivil(const CivilTime& civil);

// "2026-01-01T12:00:00Z".
std::string IsoUtcText(StartTime time);

enum class ZoneMissing { Utc, Local };
// ISO 8601 "yyyy-mm-ddThh:mm:ss", optional fraction of a second (dropped), then "Z", "+hh:mm",
// "-hh:mm" or nothing; without a zone the time is read as `zoneMissing` says. Leading and trailing
// spaces are allowed, nothing else.
std::optional<StartTime> ParseIsoDateTime(std::string_view text, ZoneMissing zoneMissing);

// "mm/dd/yyyy hh:mm:ss" and back; the fields of a read text may have fewer digits ("1/5/2026 9:03:07").
std::string UsDateTimeText(const CivilTime& civil);
std::optional<CivilTime> ParseUsDateTime(std::string_view text);

// Checks every field of `civil`, the day against its month's length included.
bool ValidCivil(const CivilTime& civil);
