#include "files/private_profile.h"

#include <cfloat>
#include <cmath>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "files/float_text.h"
#include "files/integer_text.h"
#include "files/replace_file.h"

namespace {

constexpr std::string_view DefaultLineEnd = "\r\n";

constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// A line without its line end (and without the byte-order mark a first line may carry).
std::string_view Content(const std::string& line) {
    std::string_view content(line);
    if (content.starts_with(ByteOrderMark)) content.remove_prefix(ByteOrderMark.size());
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.remove_suffix(1);
    return content;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The name of a "[name]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view content) {
    content = Trim(content);
    if (content.empty() || content.front() != '[') return std::nullopt;
    const size_t close = content.rfind(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(content.substr(1, close - 1));
}

// Key and value of a "key=value" line, both trimmed.
std::optional<std::pair<std::string_view, std::string_view>> KeyAndValue(std::string_view content) {
    const size_t equals = content.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return std::pair{Trim(content.substr(0, equals)), Trim(content.substr(equals + 1))};
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return std::nullopt;
    return text.str();
}

}  // namespace

PrivateProfile PrivateProfile::Parse(const std::string& text) {
    PrivateProfile profile;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        profile.lines_.push_back(text.substr(start, end - start));
        start = end;
    }
    return profile;
}

PrivateProfile PrivateProfile::Load(const std::string& path) {
    return LoadForUpdate(path).value_or(PrivateProfile());
}

std::optional<PrivateProfile> PrivateProfile::LoadForUpdate(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) return PrivateProfile();  // a new file
    if (!S_ISREG(info.st_mode)) return std::nullopt;
    const auto text = ReadWholeFile(path);
    if (!text) return std::nullopt;
    return Parse(*text);
}

std::optional<size_t> PrivateProfile::FindKey(std::string_view section, std::string_view key) const {
    // Of repeated sections, the first one holding the key counts.
    bool inSection = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view content = Content(lines_[i]);
        if (const auto name = SectionName(content)) {
            inSection = SameName(*name, section);
        } else if (inSection) {
            const auto entry = KeyAndValue(content);
            if (entry && SameName(entry->first, key)) return i;
        }
    }
    return std::nullopt;
}

size_t PrivateProfile::SectionEnd(std::string_view section) const {
    // After the last non-blank line of the first section of that name, so that blank lines and the
    // next section stay where they were.
    std::optional<size_t> end;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const std::string_view content = Content(lines_[i]);
        if (const auto name = SectionName(content)) {
            if (end) break;
            if (SameName(*name, section)) end = i + 1;
        } else if (end && !Trim(content).empty()) {
            end = i + 1;
        }
    }
    return end.value_or(std::string::npos);
}

std::string PrivateProfile::LineEnd() const {
    // Added lines end like the file's own lines, CR LF in a new file.
    for (const auto& line : lines_) {
        const auto contentSize = static_cast<size_t>(Content(line).end() - line.data());
        if (contentSize < line.size()) return line.substr(contentSize);
    }
    return std::string(DefaultLineEnd);
}

void PrivateProfile::Insert(size_t index, std::string line) {
    std::string end = LineEnd();
    // A lone CR before a line that starts with LF would join the two into one line end.
    if (end == "\r" && index < lines_.size() && lines_[index].starts_with('\n')) end = "\r\n";
    // A last line without its line end gets one before anything follows it.
    if (index > 0) {
        std::string& previous = lines_[index - 1];
        if (previous.back() != '\n' && previous.back() != '\r') previous += end;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), line + end);
}

std::optional<std::string> PrivateProfile::GetString(const std::string& section, const std::string& key) const {
    const auto index = FindKey(section, key);
    if (!index) return std::nullopt;
    return std::string(KeyAndValue(Content(lines_[*index]))->second);
}

int32_t PrivateProfile::GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const {
    const auto text = GetString(section, key);
    if (!text) return defaultValue;
    return ParseInteger(*text).value_or(defaultValue);
}

float PrivateProfile::GetFloat(const std::string& section, const std::string& key, float defaultValue,
                               char decimalSeparator) const {
    const auto text = GetString(section, key);
    if (!text) return defaultValue;
    const auto value = ParseFloat(*text, decimalSeparator);
    if (!value) return defaultValue;
    // Beyond single precision it does not convert either; up to half a step past the largest float
    // it rounds to that float, which is how the largest float comes back from its 15-digit text.
    constexpr double FirstOverflowing = 0x1.ffffffp127;
    if (std::fabs(*value) >= FirstOverflowing) return defaultValue;
    if (std::fabs(*value) > FLT_MAX) return *value > 0 ? FLT_MAX : -FLT_MAX;
    return static_cast<float>(*value);
}

bool PrivateProfile::GetFlag(const std::string& section, const std::string& key, bool defaultValue) const {
    return GetInt(section, key, defaultValue ? 1 : 0) != 0;
}

void PrivateProfile::SetString(const std::string& section, const std::string& key, const std::string& value) {
    if (const auto index = FindKey(section, key)) {
        std::string& line = lines_[*index];
        const std::string_view content = Content(line);
        const std::string end = line.substr(static_cast<size_t>(content.end() - line.data()));
        line = std::string(KeyAndValue(content)->first) + "=" + value + end;
        return;
    }
    const size_t sectionEnd = SectionEnd(section);
    if (sectionEnd != std::string::npos) {
        Insert(sectionEnd, key + "=" + value);
        return;
    }
    Insert(lines_.size(), "[" + section + "]");
    Insert(lines_.size(), key + "=" + value);
}

std::string PrivateProfile::Text() const {
    std::string text;
    for (const auto& line : lines_) text += line;
    return text;
}

bool PrivateProfile::Save(const std::string& path) const { return WriteFileReplacingOrInPlace(path, Text()); }
