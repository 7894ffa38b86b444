#include "files/measurement_summary.h"

#include <cctype>

#include "files/printf_text.h"

std::string UtcStartText(StartTime start) {
    const CivilTime c = UtcCivil(start);
    return PrintfText("%04d-%02d-%02d %02d:%02d:%02d UTC", c.year, c.month, c.day, c.hour, c.minute, c.second);
}

std::string MeasurementSummary(const SpectrumRecord& record) {
    const auto seconds = [](const std::optional<double>& value, const char* name) {
        return value ? PrintfText("%s %.1f s", name, *value) : std::string("no ") + name;
    };
    std::string text = seconds(record.realTime, "real time");
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    text += ", " + seconds(record.liveTime, "live time");
    text += record.startTime ? ", start " + UtcStartText(*record.startTime) : ", no start";
    text += record.calibration.empty() ? ", not calibrated" : ", calibrated";
    return text;
}
