#include "files/spectrum_formats.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "files/csv_format.h"
#include "files/n42_format.h"
#include "files/replace_file.h"
#include "files/spe_format.h"

namespace {

// An exchange file of 1024 channels is a few tens of kilobytes.
constexpr size_t MaxExchangeFileBytes = 16 << 20;

std::string DatText(const SpectrumRecord& record) {
    std::string text;
    for (const auto& line : SpectrumLines(record.counts)) text += line + "\r\n";
    return text;
}

std::optional<SpectrumRecord> ParseDat(std::string_view text, std::string*) {
    SpectrumRecord record;
    record.counts = ParseSpectrumText(text);
    return record;
}

constexpr std::array<SpectrumFormat, 4> Formats{{
    {".dat", false, DatText, ParseDat, nullptr},
    {".csv", false, CsvText, ParseCsv, nullptr},
    {".spe", true, SpeText, ParseSpe, nullptr},
    {".n42", true, N42Text, ParseN42, N42WriteRefusal},
}};

std::string LowerCase(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

std::span<const SpectrumFormat> SpectrumFormats() { return Formats; }

const SpectrumFormat* FormatForPath(const std::string& path) {
    const std::string name = LowerCase(path.substr(path.find_last_of('/') + 1));
    for (const auto& format : Formats)
        if (name.size() > format.extension.size() && name.ends_with(format.extension)) return &format;
    return nullptr;
}

std::string UnknownFormatText() {
    std::string names;
    for (size_t i = 0; i < Formats.size(); ++i)
        names += std::string(i == 0 ? "" : i + 1 == Formats.size() ? " or " : ", ") + std::string(Formats[i].extension);
    return "unknown format; the name must end in " + names;
}

bool WriteSpectrumRecord(const std::string& path, const SpectrumRecord& record, std::string* cause) {
    const SpectrumFormat* format = FormatForPath(path);
    if (!format) {
        if (cause) *cause = UnknownFormatText();
        return false;
    }
    if (format->WriteRefusal) {
        if (std::string refusal = format->WriteRefusal(record); !refusal.empty()) {
            if (cause) *cause = std::move(refusal);
            return false;
        }
    }
    return WriteFileReplacing(path, format->Text(record), cause);
}

std::optional<SpectrumRecord> ReadSpectrumRecord(const std::string& path, std::string* cause) {
    const SpectrumFormat* format = FormatForPath(path);
    if (!format) {
        if (cause) *cause = UnknownFormatText();
        return std::nullopt;
    }
    if (format->extension == ".dat") {
        // A spectrum file is read line by line, however long the file.
        const auto counts = ReadSpectrumFile(path, cause);
        if (!counts) return std::nullopt;
        SpectrumRecord record;
        record.counts = *counts;
        return record;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (cause) *cause = std::strerror(errno);
        return std::nullopt;
    }
    std::string text;
    char chunk[64 << 10];
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(file.gcount()));
        if (text.size() > MaxExchangeFileBytes) {
            if (cause) *cause = "the file is too large for a spectrum of 1024 channels";
            return std::nullopt;
        }
    }
    if (file.bad()) {
        if (cause) *cause = std::strerror(errno);
        return std::nullopt;
    }
    return format->Parse(text, cause);
}
