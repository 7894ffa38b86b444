#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "files/program_files.h"
#include "temp_folder.h"

namespace {

// A program somewhere, with the files it can read and the files and folders it may write.
ProgramPlace Place(const std::string& executable, const std::string& currentFolder, const std::string& configHome,
                   const std::string& home, std::set<std::string> readable, std::set<std::string> writable) {
    return {executable, currentFolder, configHome, home,
            [readable](const std::string& path) { return readable.count(path) > 0; },
            [writable](const std::string& path) { return writable.count(path) > 0; }};
}

}  // namespace

TEST(ProgramFiles, SettingsFileAndIsotopeListForWhereTheProgramRuns) {
    const std::string shared = "/usr/local/share/halvermoss/isotopes.ini";
    const std::string localShared = "/home/ann/.local/share/halvermoss/isotopes.ini";
    const struct {
        const char* what;
        ProgramPlace place;
        std::string settings;
        std::string isotopes;  // empty: none found
    } cases[] = {
        {"build folder: everything beside the program",
         Place("/src/build/bin/halvermoss", "/home/ann", "", "/home/ann", {"/src/build/bin/isotopes.ini"},
               {"/src/build/bin"}),
         "/src/build/bin/halvermoss.ini", "/src/build/bin/isotopes.ini"},
        {"the current folder's list comes first",
         Place("/src/build/bin/halvermoss", "/src", "", "/home/ann", {"/src/isotopes.ini", "/src/build/bin/isotopes.ini"},
               {"/src/build/bin"}),
         "/src/build/bin/halvermoss.ini", "/src/isotopes.ini"},
        {"installed where the user may not write",
         Place("/usr/local/bin/halvermoss", "/home/ann", "", "/home/ann", {shared}, {}),
         "/home/ann/.config/halvermoss/halvermoss.ini", shared},
        {"installed where the user may write: still the user's own file",
         Place("/home/ann/.local/bin/halvermoss", "/home/ann", "/home/ann/cfg", "/home/ann", {localShared},
               {"/home/ann/.local/bin"}),
         "/home/ann/cfg/halvermoss/halvermoss.ini", localShared},
        {"the user's list comes before the installed one",
         Place("/usr/local/bin/halvermoss", "/home/ann", "", "/home/ann",
               {shared, "/home/ann/.config/halvermoss/isotopes.ini"}, {}),
         "/home/ann/.config/halvermoss/halvermoss.ini", "/home/ann/.config/halvermoss/isotopes.ini"},
        {"a copy in a folder the user may not write",
         Place("/media/stick/halvermoss", "/home/ann", "/home/ann/cfg", "/home/ann", {"/media/stick/isotopes.ini"}, {}),
         "/home/ann/cfg/halvermoss/halvermoss.ini", "/media/stick/isotopes.ini"},
        {"an installed program keeps a settings file it may write beside it",
         Place("/opt/hm/bin/halvermoss", "/home/ann", "", "/home/ann", {"/opt/hm/share/halvermoss/isotopes.ini"},
               {"/opt/hm/bin/halvermoss.ini"}),
         "/opt/hm/bin/halvermoss.ini", "/opt/hm/share/halvermoss/isotopes.ini"},
        {"a relative XDG_CONFIG_HOME is not used",
         Place("/usr/bin/halvermoss", "/home/ann", "cfg", "/home/ann", {"/usr/share/halvermoss/isotopes.ini"}, {}),
         "/home/ann/.config/halvermoss/halvermoss.ini", "/usr/share/halvermoss/isotopes.ini"},
        {"no user folder to name, no list anywhere",
         Place("/usr/bin/halvermoss", "/", "", "", {}, {}), "/usr/bin/halvermoss.ini", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ChooseSettingsFile(c.place), c.settings);
        EXPECT_EQ(FindIsotopeList(c.place).value_or(""), c.isotopes);
    }
}

TEST(ProgramFiles, ThisProcessReadsOnlyFilesAndTakesTheEnvironment) {
    TempFolder folder;
    std::filesystem::create_directories(folder.Path() / "here" / "isotopes.ini");  // a folder, not a list
    std::filesystem::create_directories(folder.Path() / "bin");
    WriteText(folder.File("bin/isotopes.ini"), "661.66 Cs-137\n");
    const std::filesystem::path previousFolder = std::filesystem::current_path();
    const char* previousConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string savedConfig = previousConfig ? previousConfig : "";
    std::filesystem::current_path(folder.Path() / "here");
    setenv("XDG_CONFIG_HOME", folder.File("config").c_str(), 1);
    const ProgramPlace place = ThisProcessPlace(folder.File("bin/halvermoss"));
    std::filesystem::current_path(previousFolder);
    if (previousConfig) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");

    EXPECT_EQ(place.currentFolder, folder.File("here"));
    EXPECT_EQ(UserConfigFolder(place), folder.File("config/halvermoss"));
    EXPECT_EQ(FindIsotopeList(place), folder.File("bin/isotopes.ini"));
    EXPECT_TRUE(place.writable(folder.File("bin")));
    EXPECT_FALSE(place.writable(folder.File("bin/halvermoss.ini"))) << "no such file";
    EXPECT_EQ(ChooseSettingsFile(place), folder.File("bin/halvermoss.ini"));
}
