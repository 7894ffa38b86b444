#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dsp/capture_format.h"
#include "files/integer_text.h"

// A spectrum file: 1024 lines of text, line k holding the count of channel k as "%10ld", each line
// ending in CR LF. Nothing else: no time, no calibration. Lines are read as 32-bit values; a count past
// them is written all the same, only longer than 10 characters.
using SpectrumCounts = std::array<ChannelCount, SpectrumChannels>;

// One line of the file without its line end: the count right-aligned in 10 characters.
std::string SpectrumLine(ChannelCount count);
std::vector<std::string> SpectrumLines(std::span<const ChannelCount, SpectrumChannels> counts);

// Writes the lines, each followed by CR LF, through a temporary file renamed over any old one: a
// failed write leaves an existing file as it was. Returns false, with the cause when asked, on failure.
bool WriteSpectrumLines(const std::string& path, const std::vector<std::string>& lines, std::string* cause = nullptr);
bool WriteSpectrumFile(const std::string& path, std::span<const ChannelCount, SpectrumChannels> counts,
                       std::string* cause = nullptr);

// Reads the counts. Lines end in CR LF, LF or CR. A line that is not a whole valid 32-bit integer
// (leading spaces, optional sign, decimal, or hexadecimal after "$", "x", "X" or "0x") gives 0, and so
// do the channels past the end of a short file; lines after the 1024th are not read. Reading stops
// after at most MaxSpectrumFileBytes, whatever the file holds; the line cut there counts as invalid.
// Nothing when the file cannot be opened or read.
std::optional<SpectrumCounts> ReadSpectrumFile(const std::string& path, std::string* cause = nullptr);
// The same rules over text in memory.
SpectrumCounts ParseSpectrumText(std::string_view text);

// The reading rules over text that arrives in pieces: splits it into lines and reads each line as a
// count without keeping the line, so a line of any length costs only the time to pass over it.
class SpectrumTextReader {
public:
    // Takes the next bytes; returns false once every channel has its line.
    bool Feed(std::string_view bytes);
    // The counts so far. A last line without a line end still counts; one cut short does not.
    SpectrumCounts Finish(bool cutShort);

private:
    void EndLine(int32_t count);

    SpectrumCounts counts_{};
    size_t channel_ = 0;
    IntegerScanner scanner_;
    bool lineStarted_ = false;
    bool lastWasCarriageReturn_ = false;
};

// A real spectrum file is 12 KB; this lets leading spaces run long and still bounds a read of
// something that is no spectrum at all (a device, an endless line).
inline constexpr size_t MaxSpectrumFileBytes = size_t{64} << 20;

// The name a spectrum file command acts on: the chosen name with its extension replaced by ".dat"
// ("a.txt" -> "a.dat"), or ".dat" appended to a name without one. A name ending in ".dat" in any case
// ("A.DAT") is kept as it stands.
std::string WithSpectrumExtension(const std::string& path);
