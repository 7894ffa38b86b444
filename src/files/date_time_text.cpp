#include "files/date_time_text.h"

#include <cstdio>
#include <ctime>

namespace {

// Reads a run of minDigits..maxDigits decimal digits from the front of `text`.
std::optional<int> TakeNumber(std::string_view& text, size_t minDigits, size_t maxDigits) {
    size_t n = 0;
    int value = 0;
    while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') value = value * 10 + (text[n++] - '0');
    if (n < minDigits) return std::nullopt;
    text.remove_prefix(n);
    return value;
}

bool TakeChar(std::string_view& text, char c) {
    if (!text.starts_with(c)) return false;
    text.remove_prefix(1);
    return true;
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

CivilTime FromTm(const std::tm& tm) {
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

bool ValidCivil(const CivilTime& c) {
    using namespace std::chrono;
    if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1) return false;
    const auto lastDay = year_month_day_last(year(c.year), month_day_last(month(static_cast<unsigned>(c.month))));
    return static_cast<unsigned>(c.day) <= static_cast<unsigned>(lastDay.day()) && c.hour >= 0 && c.hour <= 23 &&
           c.minute >= 0 && c.minute <= 59 && c.second >= 0 && c.second <= 60;
}

CivilTime UtcCivil(StartTime time) {
    using namespace std::chrono;
    const auto day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    return {static_cast<int>(date.year()), static_cast<int>(static_cast<unsigned>(date.month())),
            static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(clock.hours().count()),
            static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count())};
}

CivilTime LocalCivil(StartTime time) {
    const std::time_t t = time.time_since_epoch().count();
    std::tm local{};
    if (!localtime_r(&t, &local)) return UtcCivil(time);
    return FromTm(local);
}

StartTime FromUtcCivil(const CivilTime& c) {
    using namespace std::chrono;
    const sys_days date = year(c.year) / month(static_cast<unsigned>(c.month)) / day(static_cast<unsigned>(c.day));
    return date + hours(c.hour) + minutes(c.minute) + seconds(c.second);
}

std::optional<StartTime> FromLocalCivil(const CivilTime& c) {
    std::tm local{};
    local.tm_year = c.year - 1900;
    local.tm_mon = c.month - 1;
    local.tm_mday = c.day;
    local.tm_hour = c.hour;
    local.tm_min = c.minute;
    local.tm_sec = c.second;
    local.tm_isdst = -1;
    local.tm_wday = -1;  // mktime sets it on success; -1 is also a valid time
    const std::time_t t = std::mktime(&local);
    if (local.tm_wday < 0) return std::nullopt;
    return StartTime(std::chrono::seconds(t));
}

std::string IsoUtcText(StartTime time) {
    const CivilTime c = UtcCivil(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return text;
}

std::optional<StartTime> ParseIsoDateTime(std::string_view text, ZoneMissing zoneMissing) {
    text = Trimmed(text);
    const auto year = TakeNumber(text, 4, 4);
    const auto month = TakeChar(text, '-') ? TakeNumber(text, 2, 2) : std::nullopt;
    const auto day = TakeChar(text, '-') ? TakeNumber(text, 2, 2) : std::nullopt;
    const auto hour = TakeChar(text, 'T') ? TakeNumber(text, 2, 2) : std::nullopt;
    const auto minute = TakeChar(text, ':') ? TakeNumber(text, 2, 2) : std::nullopt;
    const auto second = TakeChar(text, ':') ? TakeNumber(text, 2, 2) : std::nullopt;
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    const CivilTime c{*year, *month, *day, *hour, *minute, *second};
    if (!ValidCivil(c)) return std::nullopt;
    if (TakeChar(text, '.') && !TakeNumber(text, 1, 9)) return std::nullopt;
    while (!text.empty() && text.front() >= '0' && text.front() <= '9') text.remove_prefix(1);  // finer digits
    if (text.empty()) return zoneMissing == ZoneMissing::Utc ? std::optional(FromUtcCivil(c)) : FromLocalCivil(c);
    if (text == "Z") return FromUtcCivil(c);
    const bool east = text.front() == '+';
    if (!east && text.front() != '-') return std::nullopt;
    text.remove_prefix(1);
    const auto offsetHours = TakeNumber(text, 2, 2);
    const auto offsetMinutes = TakeChar(text, ':') ? TakeNumber(text, 2, 2) : std::nullopt;
    if (!offsetHours || !offsetMinutes || !text.empty() || *offsetHours > 14 || *offsetMinutes > 59)
        return std::nullopt;
    const std::chrono::seconds offset((*offsetHours * 60 + *offsetMinutes) * 60);
    return FromUtcCivil(c) - (east ? offset : -offset);
}

std::string UsDateTimeText(const CivilTime& c) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", c.month, c.day, c.year, c.hour, c.minute,
                  c.second);
    return text;
}

std::optional<CivilTime> ParseUsDateTime(std::string_view text) {
    text = Trimmed(text);
    const auto month = TakeNumber(text, 1, 2);
    const auto day = TakeChar(text, '/') ? TakeNumber(text, 1, 2) : std::nullopt;
    const auto year = TakeChar(text, '/') ? TakeNumber(text, 4, 4) : std::nullopt;
    while (TakeChar(text, ' ')) {
    }
    const auto hour = TakeNumber(text, 1, 2);
    const auto minute = TakeChar(text, ':') ? TakeNumber(text, 1, 2) : std::nullopt;
    const auto second = TakeChar(text, ':') ? TakeNumber(text, 1, 2) : std::nullopt;
    if (!month || !day || !year || !hour || !minute || !second || !text.empty()) return std::nullopt;
    const CivilTime c{*year, *month, *day, *hour, *minute, *second};
    if (!ValidCivil(c)) return std::nullopt;
    return c;
}
