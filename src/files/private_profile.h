#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An INI ("private profile") text file held in memory: section headers in brackets, key=value lines.
// Section and key names match without regard to case; every other line of the file, comments and
// unknown keys included, is kept as it was when the file is written back.
class PrivateProfile {
public:
    // Reads the file; a missing or unreadable file gives an empty profile.
    static PrivateProfile Load(const std::string& path);
    // Like Load, but gives nothing for a file that exists and cannot be read, so that writing back
    // never replaces a file whose other entries were not seen.
    static std::optional<PrivateProfile> LoadForUpdate(const std::string& path);
    static PrivateProfile Parse(const std::string& text);

    // The raw value, or nothing when the section or key is missing.
    std::optional<std::string> GetString(const std::string& section, const std::string& key) const;
    // Decimal, or hexadecimal after 0x, 0X or $; the default for a missing, empty or malformed value.
    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // A float written with the given decimal separator; the default when it does not convert.
    float GetFloat(const std::string& section, const std::string& key, float defaultValue, char decimalSeparator) const;
    // An integer key read as set when non-zero.
    bool GetFlag(const std::string& section, const std::string& key, bool defaultValue) const;

    // Sets a value, adding the section and key at the end when they are new.
    void SetString(const std::string& section, const std::string& key, const std::string& value);

    std::string Text() const;
    // Writes the whole file through a temporary file in the same folder renamed over the old one, or,
    // where the folder does not allow that, over the old file in place; owner and permissions stay.
    // Returns false when neither works.
    bool Save(const std::string& path) const;

private:
    std::optional<size_t> FindKey(std::string_view section, std::string_view key) const;
    size_t SectionEnd(std::string_view section) const;  // where a new key of it goes; npos when missing
    void Insert(size_t index, std::string line);
    std::string LineEnd() const;

    std::vector<std::string> lines_;  // each with its own line end, the last one perhaps without
};
