#include "capture/broadcast_start.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view StartLabel = "Start ";

// A fixed-size field of the chunk, which need not end in a NUL.
std::string_view Field(const char* field, size_t size) {
    return std::string_view(field, std::find(field, field + size, '\0') - field);
}

template <size_t N>
void Put(char (&field)[N], std::string_view text) {
    std::fill(field, field + N, '\0');
    std::copy_n(text.begin(), std::min(N, text.size()), field);
}

}  // namespace

void PutBroadcastStart(SF_BROADCAST_INFO& info, StartTime start) {
    Put(info.description, std::string(StartLabel) + IsoUtcText(start));
    Put(info.originator, "Halvermoss");
    const CivilTime local = LocalCivil(start);
    char date[16], time[16];
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", local.year, local.month, local.day);
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", local.hour, local.minute, local.second);
    Put(info.origination_date, date);
    Put(info.origination_time, time);
}

std::optional<StartTime> BroadcastStart(const SF_BROADCAST_INFO& info) {
    const std::string_view description = Field(info.description, sizeof info.description);
    if (description.starts_with(StartLabel))
        return ParseIsoDateTime(description.substr(StartLabel.size()), ZoneMissing::Utc);
    const std::string_view date = Field(info.origination_date, sizeof info.origination_date);
    const std::string_view time = Field(info.origination_time, sizeof info.origination_time);
    if (date.empty() || time.empty()) return std::nullopt;
    // The EBU's "hh:mm:ss" may also come as "hh-mm-ss" or "hh.mm.ss".
    std::string clock(time);
    std::replace_if(clock.begin(), clock.end(), [](char c) { return c == '-' || c == '.' || c == '_'; }, ':');
    std::string day(date);
    std::replace_if(day.begin(), day.end(), [](char c) { return c == ':' || c == '.' || c == '_' || c == '/'; }, '-');
    return ParseIsoDateTime(day + "T" + clock, ZoneMissing::Local);
}
