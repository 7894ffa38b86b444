#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <filesystem>

#include "files/private_profile.h"
#include "temp_folder.h"

namespace {

// The tests run as root, whom no permission bit stops, so a save that has to meet a refusal runs in
// a child process as the unprivileged user "nobody". Run by anyone else, it runs here as they are.
constexpr uid_t Nobody = 65534;
uid_t Saver() { return geteuid() == 0 ? Nobody : geteuid(); }

bool SaveAsSaver(const PrivateProfile& file, const std::string& path) {
    if (geteuid() != 0) return file.Save(path);
    const pid_t child = fork();
    if (child == 0) {
        const bool unprivileged = setgroups(0, nullptr) == 0 && setgid(Nobody) == 0 && setuid(Nobody) == 0;
        _exit(unprivileged && file.Save(path) ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct stat StatOf(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info;
}

}  // namespace

TEST(PrivateProfile, FindsKeysWhateverTheCaseSpacingAndLineEnds) {
    const struct {
        const char* text;
        std::optional<std::string> gain;
    } cases[] = {
        {"[Settings]\r\nGain=3\r\n", "3"},
        {"[settings]\r\ngAIN=3\r\n", "3"},
        {"  [ Settings ]  \n  Gain = 3  \n", "3"},
        {"[Settings]\rMinPulseHeight=1\rGain=3", "3"},
        {"[Settings]\nGain=3", "3"},
        {"\xEF\xBB\xBF[Settings]\r\nGain=3\r\n", "3"},
        {"[Settings]\r\nGain=\r\n", ""},
        {"[Settings]\r\nGain=a=b\r\n", "a=b"},
        {"[Settings] ; the program's own\r\nGain=3\r\n", "3"},
        {"Gain=3\r\n[Settings]\r\n", std::nullopt},
        {"[Other]\r\nGain=3\r\n[Settings]\r\n", std::nullopt},
        {"[Settings]\r\n;Gain=3\r\n", std::nullopt},
        {"[Settings\r\nGain=3\r\n", std::nullopt},
        {"[Settings]\r\nGainShift=3\r\n", std::nullopt},
        // Of repeated sections the first holding the key counts.
        {"[Settings]\r\nGain=1\r\n[X]\r\n[SETTINGS]\r\nGain=2\r\n", "1"},
        {"[Settings]\r\nLPF_on=1\r\n[X]\r\n[SETTINGS]\r\nGain=2\r\n", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivateProfile::Parse(c.text).GetString("Settings", "Gain"), c.gain) << c.text;
}

TEST(PrivateProfile, TypedReadsFallBackToTheDefault) {
    const auto file = PrivateProfile::Parse(
        "[S]\r\ndec=-12\r\nhex=0x100\r\ndollar=$FF\r\nempty=\r\nexp=1e4\r\nspace=1 2\r\n"
        "float=661,7\r\npoint=661.7\r\nmax=3,40282346638529e+38\r\nhuge=1e39\r\nflag=2\r\nzero=0\r\n");
    EXPECT_EQ(file.GetInt("S", "dec", 7), -12);
    EXPECT_EQ(file.GetInt("S", "hex", 7), 256);
    EXPECT_EQ(file.GetInt("S", "dollar", 7), 255);
    EXPECT_EQ(file.GetInt("S", "missing", 7), 7);
    EXPECT_EQ(file.GetInt("T", "dec", 7), 7);
    EXPECT_EQ(file.GetInt("S", "empty", 7), 7);
    EXPECT_EQ(file.GetInt("S", "exp", 7), 7);
    EXPECT_EQ(file.GetInt("S", "space", 7), 7);
    EXPECT_EQ(file.GetFloat("S", "float", -1, ','), 661.7f);
    EXPECT_EQ(file.GetFloat("S", "point", -1, ','), -1.0f);
    EXPECT_EQ(file.GetFloat("S", "point", -1, '.'), 661.7f);
    EXPECT_EQ(file.GetFloat("S", "max", -1, ','), FLT_MAX) << "the largest float comes back from its own text";
    EXPECT_EQ(file.GetFloat("S", "huge", -1, '.'), -1.0f);
    EXPECT_EQ(file.GetFloat("S", "empty", -1, '.'), -1.0f);
    EXPECT_TRUE(file.GetFlag("S", "flag", false));
    EXPECT_FALSE(file.GetFlag("S", "zero", true));
    EXPECT_TRUE(file.GetFlag("S", "empty", true));
}

TEST(PrivateProfile, WritingChangesOnlyTheKeysSetAndAddsNewOnesInPlace) {
    const struct {
        const char* before;
        const char* after;
    } cases[] = {
        // Every other line, blank lines and comments included, stays as it was.
        {"; made by hand\r\n[Other]\r\nfoo = bar baz\r\n\r\n[settings]\r\n  GAIN = 1\r\nx=y\r\n\r\n[Tail]\r\nq=1",
         "; made by hand\r\n[Other]\r\nfoo = bar baz\r\n\r\n[settings]\r\nGAIN=2\r\nx=y\r\nNew=5\r\n\r\n[Tail]\r\nq=1"},
        // A last line without its line end, and CR-only and LF-only files.
        {"[Settings]\r\nGain=1", "[Settings]\r\nGain=2\r\nNew=5\r\n"},
        {"[Settings]\rGain=1\r", "[Settings]\rGain=2\rNew=5\r"},
        {"[Settings]\nx=1\n", "[Settings]\nx=1\nGain=2\nNew=5\n"},
        {"[Settings]\rx=1\n\n[B]", "[Settings]\rx=1\nGain=2\r\nNew=5\r\n\n[B]"},
        // Repeated sections: a key is changed where it was found, a new one goes to the first.
        {"[Settings]\r\nx=1\r\n[B]\r\n[Settings]\r\nGain=1\r\n",
         "[Settings]\r\nx=1\r\nNew=5\r\n[B]\r\n[Settings]\r\nGain=2\r\n"},
        // A missing section is added at the end.
        {"[Other]\r\nq=1", "[Other]\r\nq=1\r\n[Settings]\r\nGain=2\r\nNew=5\r\n"},
        {"", "[Settings]\r\nGain=2\r\nNew=5\r\n"},
    };
    for (const auto& c : cases) {
        auto file = PrivateProfile::Parse(c.before);
        file.SetString("Settings", "Gain", "2");
        file.SetString("Settings", "New", "5");
        EXPECT_EQ(file.Text(), c.after) << c.before;
        EXPECT_EQ(file.GetString("Settings", "Gain"), "2");
    }
}

TEST(PrivateProfile, UnknownTextSurvivesAParseUnchanged) {
    for (const char* text : {"a\r\n\r\n[x\n]\r=\n\r\n", "\xEF\xBB\xBF;c\r\n[S]\r\nk=v", "no line end", "\n\n\r\r"})
        EXPECT_EQ(PrivateProfile::Parse(text).Text(), text);
}

TEST(PrivateProfileFile, SaveReplacesTheFileAndLeavesNoTemporary) {
    TempFolder folder;
    const std::string path = folder.File("Halvermoss.ini");
    WriteText(path, "[Settings]\r\nGain=1\r\n");
    chmod(path.c_str(), 0640);
    auto file = PrivateProfile::Load(path);
    file.SetString("Settings", "Gain", "4");
    ASSERT_TRUE(file.Save(path));
    EXPECT_EQ(ReadText(path), "[Settings]\r\nGain=4\r\n");
    EXPECT_EQ(folder.EntryCount(), 1u);
    struct stat info {};
    stat(path.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(PrivateProfileFile, SaveThroughALinkKeepsTheLink) {
    TempFolder folder;
    const std::string target = folder.File("real.ini");
    const std::string link = folder.File("Halvermoss.ini");
    WriteText(target, "[A]\r\n");
    std::filesystem::create_symlink(target, link);
    auto file = PrivateProfile::Load(link);
    file.SetString("A", "k", "v");
    ASSERT_TRUE(file.Save(link));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadText(target), "[A]\r\nk=v\r\n");
}

TEST(PrivateProfileFile, FailedSaveLeavesWhatWasThere) {
    TempFolder folder;
    const auto file = PrivateProfile::Parse("[A]\r\nk=v\r\n");
    EXPECT_FALSE(file.Save(folder.File("missing-folder/Halvermoss.ini")));
    // A folder where the file should be: it stays a folder, and nothing is left beside it.
    std::filesystem::create_directory(folder.File("Halvermoss.ini"));
    EXPECT_FALSE(file.Save(folder.File("Halvermoss.ini")));
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("Halvermoss.ini")));
    EXPECT_EQ(folder.EntryCount(), 1u);
}

// An installed program: the user may write its settings file but not its folder. The file is
// rewritten in place, shorter than before, and keeps its owner and permissions.
TEST(PrivateProfileFile, SaveInAFolderTheUserMayNotWriteRewritesTheFileInPlace) {
    TempFolder folder;
    const std::string path = folder.File("Halvermoss.ini");
    WriteText(path, "[Settings]\r\nGain=12345\r\n; kept\r\n");
    ASSERT_EQ(chown(path.c_str(), Saver(), StatOf(path).st_gid), 0);
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    auto file = PrivateProfile::Load(path);
    file.SetString("Settings", "Gain", "4");
    const bool saved = SaveAsSaver(file, path);
    const bool created = SaveAsSaver(file, folder.File("New.ini"));
    chmod(folder.Path().c_str(), 0700);

    ASSERT_TRUE(saved);
    EXPECT_EQ(ReadText(path), "[Settings]\r\nGain=4\r\n; kept\r\n");
    EXPECT_EQ(StatOf(path).st_uid, Saver());
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0640u);
    EXPECT_FALSE(created) << "a new file still needs the folder";
    EXPECT_EQ(folder.EntryCount(), 1u) << "no temporary left behind";
}

// A file of another owner that the user may write, in a folder the user may write too: replacing it
// would hand it to the user, so it is rewritten in place.
TEST(PrivateProfileFile, SaveKeepsTheOwnerOfAnotherUsersFile) {
    if (geteuid() != 0) GTEST_SKIP() << "needs a file of another owner";
    TempFolder folder;
    const std::string path = folder.File("Halvermoss.ini");
    WriteText(path, "[Settings]\r\nGain=1\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0777), 0);
    auto file = PrivateProfile::Load(path);
    file.SetString("Settings", "Gain", "4");
    ASSERT_TRUE(SaveAsSaver(file, path));
    EXPECT_EQ(ReadText(path), "[Settings]\r\nGain=4\r\n");
    EXPECT_EQ(StatOf(path).st_uid, 0u);
    EXPECT_EQ(StatOf(path).st_gid, 0u);
    EXPECT_EQ(StatOf(path).st_mode & 07777, 0666u);
    EXPECT_EQ(folder.EntryCount(), 1u);
}

TEST(PrivateProfileFile, LoadTellsAMissingFileFromAnUnreadableOne) {
    TempFolder folder;
    const auto missing = PrivateProfile::LoadForUpdate(folder.File("none.ini"));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->Text(), "");
    EXPECT_FALSE(PrivateProfile::LoadForUpdate(folder.Path().string()).has_value());
    EXPECT_EQ(PrivateProfile::Load(folder.Path().string()).Text(), "");
}
