#pragma once
#include <optional>

#include <sndfile.h>

#include "files/date_time_text.h"

// A measurement's start in the Broadcast WAV "bext" chunk. The chunk's origination date and time are
// written in the machine's local time, as the EBU description has them; the exact start goes into the
// description too, as "Start " and an ISO 8601 UTC time ("Start 2026-01-01T12:00:00Z"), which is what
// is read back. A chunk from elsewhere without it gives its origination date and time, read as local time.
void PutBroadcastStart(SF_BROADCAST_INFO& info, StartTime start);
std::optional<StartTime> BroadcastStart(const SF_BROADCAST_INFO& info);
