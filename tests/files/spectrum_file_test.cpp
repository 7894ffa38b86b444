#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

#include "files/spectrum_file.h"
#include "temp_folder.h"

namespace {

SpectrumCounts SampleCounts() {
    SpectrumCounts counts{};
    for (size_t k = 0; k < counts.size(); ++k) counts[k] = static_cast<int32_t>(k * 37) - 2000;
    counts[0] = INT32_MIN;
    counts[1] = INT32_MAX;
    counts[2] = 0;
    return counts;
}

std::string Lines(int count, const char* end) {
    std::string text;
    for (int k = 0; k < count; ++k) text += std::to_string(k + 1) + end;
    return text;
}

}  // namespace

TEST(SpectrumLine, RightAlignedInTenCharacters) {
    EXPECT_EQ(SpectrumLine(0), "         0");
    EXPECT_EQ(SpectrumLine(12345), "     12345");
    EXPECT_EQ(SpectrumLine(-5), "        -5");
    EXPECT_EQ(SpectrumLine(INT32_MAX), "2147483647");
    EXPECT_EQ(SpectrumLine(INT32_MIN), "-2147483648");
    // A channel of a long run past 32 bits prints whole, only longer.
    EXPECT_EQ(SpectrumLine(ChannelCount{5'000'000'000}), "5000000000");
    EXPECT_EQ(SpectrumLine(ChannelCount{12'345'678'901}), "12345678901");
}

TEST(SpectrumFile, SavedCountsComeBackExactly) {
    TempFolder folder;
    const std::string path = folder.File("a.dat");
    const SpectrumCounts counts = SampleCounts();
    ASSERT_TRUE(WriteSpectrumFile(path, counts));
    const auto back = ReadSpectrumFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(*back, counts);

    const std::string text = ReadText(path);
    EXPECT_EQ(text.substr(0, 12), "-2147483648\r");
    EXPECT_EQ(text.substr(13, 12), "2147483647\r\n");
    EXPECT_EQ(text.substr(25, 12), "         0\r\n");
    EXPECT_TRUE(text.ends_with("\r\n"));
}

TEST(SpectrumFile, ZerosMakeTwelveBytesALine) {
    TempFolder folder;
    ASSERT_TRUE(WriteSpectrumFile(folder.File("z.dat"), SpectrumCounts{}));
    EXPECT_EQ(std::filesystem::file_size(folder.File("z.dat")), 12288u);
}

TEST(SpectrumFile, ReadRules) {
    const struct {
        std::string text;
        std::vector<int32_t> first;  // the first channels expected; the rest must be 0
    } cases[] = {
        {"", {}},
        {Lines(10, "\r\n"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {Lines(10, "\n"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {Lines(10, "\r"), {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"1\r\n2\n3\r4", {1, 2, 3, 4}},
        {"1\n\r2", {1, 0, 2}},
        {"1\r\n\r\n3", {1, 0, 3}},
        {"5 \r\n6\t\r\n1.5\r\n7", {0, 0, 0, 7}},
        {"   7\r\n        -8\r\n+9", {7, -8, 9}},
        {"$ff\r\nx10\r\nX10\r\n0x10\r\n-$10\r\n0X10", {255, 16, 16, 16, -16, 16}},
        {"2147483647\r\n2147483648\r\n-2147483648\r\n-2147483649", {INT32_MAX, 0, INT32_MIN, 0}},
        {"abc\r\n\t\r\n-\r\n12", {0, 0, 0, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const SpectrumCounts counts = ParseSpectrumText(c.text);
        for (size_t k = 0; k < counts.size(); ++k)
            EXPECT_EQ(counts[k], k < c.first.size() ? c.first[k] : 0) << "channel " << k;
        // A file read in pieces may split a CR LF or a number between two of them.
        SpectrumTextReader byteByByte;
        for (const char& byte : c.text) byteByByte.Feed(std::string_view(&byte, 1));
        EXPECT_EQ(byteByByte.Finish(false), counts);
    }
}

TEST(SpectrumFile, LinesAfterTheLastChannelAreIgnored) {
    const SpectrumCounts counts = ParseSpectrumText(Lines(2000, "\r\n"));
    for (size_t k = 0; k < counts.size(); ++k) ASSERT_EQ(counts[k], static_cast<int32_t>(k + 1));
}

TEST(SpectrumFile, LongLinesAndHugeFilesAreCrossedNotLoaded) {
    TempFolder folder;
    // Eight megabytes of leading spaces are still a valid line.
    const std::string longLines = folder.File("long.dat");
    WriteText(longLines, std::string(8 << 20, ' ') + "5\r\n" + std::string(8 << 20, 'x') + "\r\n6");
    const auto spaced = ReadSpectrumFile(longLines);
    ASSERT_TRUE(spaced.has_value());
    EXPECT_EQ((*spaced)[0], 5);
    EXPECT_EQ((*spaced)[1], 0);
    EXPECT_EQ((*spaced)[2], 6);

    // A gigabyte with no line end after two lines: reading stops at its limit.
    const std::string huge = folder.File("huge.dat");
    WriteText(huge, "1\r\n2\r\n");
    std::filesystem::resize_file(huge, size_t{1} << 30);
    const auto counts = ReadSpectrumFile(huge);
    ASSERT_TRUE(counts.has_value());
    EXPECT_EQ((*counts)[0], 1);
    EXPECT_EQ((*counts)[1], 2);
    EXPECT_EQ((*counts)[2], 0);
}

TEST(SpectrumFile, MissingOrUnreadableFileGivesNothing) {
    TempFolder folder;
    std::string cause;
    EXPECT_FALSE(ReadSpectrumFile(folder.File("none.dat"), &cause).has_value());
    EXPECT_FALSE(cause.empty());
    EXPECT_FALSE(ReadSpectrumFile(folder.Path().string()).has_value());
}

TEST(SpectrumFile, FailedWriteLeavesTheOldFileIntact) {
    TempFolder folder;
    const std::string path = folder.File("old.dat");
    WriteText(path, "old contents\r\n");
    std::string cause;
    EXPECT_FALSE(WriteSpectrumFile(folder.File("none/new.dat"), SampleCounts(), &cause));
    EXPECT_FALSE(cause.empty());

    // A disk that fills up half-way: the file-size limit stops the write after 1000 bytes.
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = WriteSpectrumFile(path, SampleCounts(), &cause);
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadText(path), "old contents\r\n");
    EXPECT_EQ(folder.EntryCount(), 1u) << "no temporary file is left behind";
}

TEST(SpectrumFile, CommandsActOnTheDatName) {
    EXPECT_EQ(WithSpectrumExtension("/home/u/cs137.txt"), "/home/u/cs137.dat");
    EXPECT_EQ(WithSpectrumExtension("/home/u/cs137"), "/home/u/cs137.dat");
    EXPECT_EQ(WithSpectrumExtension("/home/u/cs137.dat"), "/home/u/cs137.dat");
    // Another case of ".dat" is a spectrum file name as it stands, not a name to be replaced.
    EXPECT_EQ(WithSpectrumExtension("/home/u/CS137.DAT"), "/home/u/CS137.DAT");
    EXPECT_EQ(WithSpectrumExtension("/home/u/cs137.Dat"), "/home/u/cs137.Dat");
    EXPECT_EQ(WithSpectrumExtension("/home/u.DAT/cs137"), "/home/u.DAT/cs137.dat");
}
