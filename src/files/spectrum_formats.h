#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/spectrum_record.h"

// The file formats a spectrum can be written in and read from, chosen by the file name's extension.
// These are the only entry points for spectrum files in other formats: the command-line tool and the
// window both write and read through them.
struct SpectrumFormat {
    std::string_view extension;  // ".dat", ".csv", ".spe", ".n42"
    bool keepsMeasurement;       // holds the start, real and live time and the calibration
    std::string (*Text)(const SpectrumRecord& record);
    std::optional<SpectrumRecord> (*Parse)(std::string_view text, std::string* cause);
    // Why a record cannot be written in this format, or "": N42 must have its times. Null: any record.
    std::string (*WriteRefusal)(const SpectrumRecord& record);
};

std::span<const SpectrumFormat> SpectrumFormats();
// The format of a file name's extension (any case), or nothing for another extension.
const SpectrumFormat* FormatForPath(const std::string& path);
// "unknown format; the name must end in .dat, .csv, .spe or .n42": the refusal of any other name.
std::string UnknownFormatText();

// Writes the record in the format of the path's extension, through a temporary file renamed over any
// old one. Returns false with the cause on failure: an unknown extension, or a record the format
// refuses (N42 without its times), writes nothing.
bool WriteSpectrumRecord(const std::string& path, const SpectrumRecord& record, std::string* cause);
// Reads a file in the format of its extension: counts, and what else the format holds. Refuses any
// other extension, and a file that is not of its format, with the cause.
std::optional<SpectrumRecord> ReadSpectrumRecord(const std::string& path, std::string* cause);
