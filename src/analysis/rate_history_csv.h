#pragma once
#include <string>

#include "analysis/count_rate_history.h"

// The count-rate history as comma-separated values, one row per second of the run:
//     seconds since start,counts per second,window counts per second
//     1,523,41
//     2,517,
// A row's first field is the end of its second (1 for the first second); the window field is empty
// for a second in which no activity window was in force. Numbers are written without locale (a
// point as decimal separator, never needed for whole counts); lines end in CR LF like the spectrum's
// CSV.
std::string RateHistoryCsv(const CountRateHistory& history);
