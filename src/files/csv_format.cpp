#include "files/csv_format.h"

namespace {
constexpr std::string_view Header = "channel,counts";
}

std::string CsvText(const SpectrumRecord& record) {
    std::string text(Header);
    text += "\r\n";
    for (size_t k = 0; k < record.counts.size(); ++k)
        text += std::to_string(k) + "," + std::to_string(record.counts[k]) + "\r\n";
    return text;
}

std::optional<SpectrumRecord> ParseCsv(std::string_view text, std::string* cause) {
    const auto fail = [cause](std::string why) -> std::optional<SpectrumRecord> {
        if (cause) *cause = std::move(why);
        return std::nullopt;
    };
    SpectrumRecord record;
    bool headerSeen = false;
    size_t lineNumber = 0;
    for (std::string_view line : SplitWords(text)) {  // rows hold no spaces
        ++lineNumber;
        if (!headerSeen) {
            if (line != Header) return fail("the first line is not \"channel,counts\"");
            headerSeen = true;
            continue;
        }
        const size_t comma = line.find(',');
        const auto channel = comma == std::string_view::npos ? std::nullopt : ParseCount(line.substr(0, comma));
        const auto count = comma == std::string_view::npos ? std::nullopt : ParseCount(line.substr(comma + 1));
        if (!channel || !count || *channel < 0 || *channel >= SpectrumChannels)
            return fail("line " + std::to_string(lineNumber) + " is not \"channel,counts\" within 0..1023");
        record.counts[static_cast<size_t>(*channel)] = *count;
    }
    if (!headerSeen) return fail("the file is empty");
    return record;
}
