#include "files/spectrum_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/file_name.h"
#include "files/integer_text.h"
#include "files/replace_file.h"

namespace {

constexpr size_t ReadChunkBytes = 64 << 10;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool SpectrumTextReader::Feed(std::string_view bytes) {
    for (char c : bytes) {
        if (channel_ == SpectrumChannels) return false;
        const bool lineFeedOfCrLf = c == '\n' && lastWasCarriageReturn_;
        lastWasCarriageReturn_ = c == '\r';
        if (lineFeedOfCrLf) continue;
        if (c == '\r' || c == '\n')
            EndLine(scanner_.Result().value_or(0));
        else {
            scanner_.Feed(c);
            lineStarted_ = true;
        }
    }
    return channel_ < SpectrumChannels;
}

SpectrumCounts SpectrumTextReader::Finish(bool cutShort) {
    if (lineStarted_ && channel_ < SpectrumChannels) EndLine(cutShort ? 0 : scanner_.Result().value_or(0));
    return counts_;
}

void SpectrumTextReader::EndLine(int32_t count) {
    counts_[channel_++] = count;
    scanner_ = IntegerScanner();
    lineStarted_ = false;
}

std::string SpectrumLine(ChannelCount count) {
    char text[24];
    std::snprintf(text, sizeof text, "%10lld", static_cast<long long>(count));
    return text;
}

std::vector<std::string> SpectrumLines(std::span<const ChannelCount, SpectrumChannels> counts) {
    std::vector<std::string> lines;
    lines.reserve(counts.size());
    for (ChannelCount count : counts) lines.push_back(SpectrumLine(count));
    return lines;
}

bool WriteSpectrumLines(const std::string& path, const std::vector<std::string>& lines, std::string* cause) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return WriteFileReplacing(path, text, cause);
}

bool WriteSpectrumFile(const std::string& path, std::span<const ChannelCount, SpectrumChannels> counts, std::string* cause) {
    return WriteSpectrumLines(path, SpectrumLines(counts), cause);
}

std::optional<SpectrumCounts> ReadSpectrumFile(const std::string& path, std::string* cause) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        if (cause) *cause = std::strerror(errno);
        return std::nullopt;
    }
    SpectrumTextReader reader;
    std::string chunk(ReadChunkBytes, '\0');
    size_t total = 0;
    bool wantMore = true;
    while (wantMore && total < MaxSpectrumFileBytes) {
        const size_t got = std::fread(chunk.data(), 1, std::min(chunk.size(), MaxSpectrumFileBytes - total), file.get());
        if (got == 0) break;
        total += got;
        wantMore = reader.Feed(std::string_view(chunk.data(), got));
    }
    if (std::ferror(file.get())) {
        if (cause) *cause = std::strerror(errno);
        return std::nullopt;
    }
    return reader.Finish(wantMore && total == MaxSpectrumFileBytes);
}

SpectrumCounts ParseSpectrumText(std::string_view text) {
    SpectrumTextReader reader;
    reader.Feed(text);
    return reader.Finish(false);
}

std::string WithSpectrumExtension(const std::string& path) {
    // "X.DAT" names a spectrum file as it stands; only another extension is replaced.
    const size_t nameStart = path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1;
    const std::string_view name = std::string_view(path).substr(nameStart);
    if (name.size() > 4) {
        std::string extension(name.substr(name.size() - 4));
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension == ".dat") return path;
    }
    return ReplaceExtension(path, ".dat");
}
