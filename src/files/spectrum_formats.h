#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

// The file formats a spectrum can be written in and read from, chosen by the file name's extension.
struct SpectrumFormat {
    std::string_view extension;  // ".dat", ".csv", ".spe", ".n42"
    std::string (*Text)(const SpectrumRecord& record);
    std::optional<SpectrumRecord> (*Parse)(std::string_view text, std::string* cause);
};

std::span<const SpectrumFormat> SpectrumFormats();
// The format of a file name's extension (any case), or nothing for another extension.
const SpectrumFormat* FormatForPath(const std::string& path);

// Writes the record in the format of the path's extension, through a temporary file renamed over any
// old one. Returns false with the cause on failure, an unknown extension included.
bool WriteSpectrumRecord(const std::string& path, const SpectrumRecord& record, std::string* cause);
// Reads a file in the format of its extension; any other name is read as a spectrum file (1024 lines).
std::optional<SpectrumRecord> ReadSpectrumRecord(const std::string& path, std::string* cause);
