#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

// Comma-separated values: the header "channel,counts", then one row "k,count" per channel.
// Keeps the counts only.
std::string CsvText(const SpectrumRecord& record);
std::optional<SpectrumRecord> ParseCsv(std::string_view text, std::string* cause);
