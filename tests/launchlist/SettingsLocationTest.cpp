/*
 * Checks where the settings file is placed and what reading and writing do at that place. The
 * table feeds SettingsLocation::Choose a FakeSystem, whose maps and sets answer for the
 * environment and the disk, and compares the kind, the path and the folder to create. The later
 * tests still choose through a FakeSystem but hand the result to a SettingsFile that works on real
 * temporary folders. Two of them also move the current folder, through InFolder, to show that an
 * unusable location leaves it untouched.
 */
#include "launchlist/SettingsLocation.hpp"

#include "ErrorMessage.hpp"
#include "TempDir.hpp"
#include "TestNames.hpp"
#include "launchlist/Error.hpp"
#include "launchlist/SettingsFile.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <sys/stat.h>

namespace zolt {
namespace {

using Kind = SettingsLocation::Kind;

// A system made of a few names: what is set, what exists, where files may be made.
struct FakeSystem {
    // A name that is absent here is unset, which differs from one set to an empty string; the
    // table has rows for both.
    std::map<std::string, std::string> environment;
    std::set<std::string> existing;
    std::set<std::string> writableFolders;

    // The functions hold a pointer to this object, so it must outlive the calls made through the
    // host. Tests further down use a temporary, which lasts until the end of the statement that
    // calls Choose; a host kept longer would read a destroyed object.
    [[nodiscard]] SettingsHost Host() const {
        return SettingsHost{
            [this](const char* name) -> std::optional<std::string> {
                const auto it = environment.find(name);
                return it == environment.end() ? std::nullopt
                                               : std::optional<std::string>(it->second);
            },
            [this](const std::string& path) { return existing.contains(path); },
            [this](const std::string& folder) { return writableFolders.contains(folder); },
        };
    }
};

struct LocationCase {
    const char* name;
    const char* program;
    FakeSystem system;
    Kind kind;
    const char* path;
    // Empty when no folder has to be made: beside the program, and for an unusable location.
    const char* folderToCreate;

    friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsLocationTest : public testing::TestWithParam<LocationCase> {};

TEST_P(SettingsLocationTest, ChoosesTheFile) {
    const LocationCase& c = GetParam();
    const SettingsLocation location =
        SettingsLocation::Choose(c.program, TextRules::Posix(), c.system.Host());
    EXPECT_EQ(location.kind, c.kind);
    EXPECT_EQ(location.path, c.path);
    EXPECT_EQ(location.folderToCreate, c.folderToCreate);
}

const std::map<std::string, std::string> kHome{{"HOME", "/home/u"}};

// The rows fix an order of preference for an absolute program path. An existing file beside the
// program wins even when read-only, then a missing one if its folder is writable. Next comes an
// absolute XDG_CONFIG_HOME, then .config below an absolute HOME; an empty or relative value counts
// as unset. So /opt/tools/picker.bin, with nothing writable and HOME at /home/u, gives
// /home/u/.config/zolt/picker.INI. If neither variable helps, the kind is Unusable and the path
// still names a place for the error message.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLocationTest,
    testing::Values(
        LocationCase{"besideExistsWritable",
                     "/opt/z/zolt",
                     {kHome, {"/opt/z/zolt.INI"}, {"/opt/z"}},
                     Kind::BesideProgram,
                     "/opt/z/zolt.INI",
                     ""},
        // A shared list an administrator set up wins over the user's own.
        LocationCase{"besideExistsReadOnly",
                     "/usr/bin/zolt",
                     {kHome, {"/usr/bin/zolt.INI", "/home/u/.config/zolt/zolt.INI"}, {}},
                     Kind::BesideProgram,
                     "/usr/bin/zolt.INI",
                     ""},
        LocationCase{"besideMissingFolderWritable",
                     "/home/u/.local/bin/zolt",
                     {kHome, {}, {"/home/u/.local/bin"}},
                     Kind::BesideProgram,
                     "/home/u/.local/bin/zolt.INI",
                     ""},
        LocationCase{"readOnlyWithConfigHome",
                     "/usr/bin/zolt",
                     {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/cfg/u"}}, {}, {"/home/u"}},
                     Kind::UserConfig,
                     "/cfg/u/zolt/zolt.INI",
                     "/cfg/u/zolt"},
        LocationCase{"configHomeTrailingSlashes",
                     "/usr/bin/zolt",
                     {{{"XDG_CONFIG_HOME", "/cfg/u//"}}, {}, {}},
                     Kind::UserConfig,
                     "/cfg/u/zolt/zolt.INI",
                     "/cfg/u/zolt"},
        LocationCase{"configHomeUnset",
                     "/usr/bin/zolt",
                     {kHome, {}, {}},
                     Kind::UserConfig,
                     "/home/u/.config/zolt/zolt.INI",
                     "/home/u/.config/zolt"},
        LocationCase{"configHomeEmpty",
                     "/usr/bin/zolt",
                     {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", ""}}, {}, {}},
                     Kind::UserConfig,
                     "/home/u/.config/zolt/zolt.INI",
                     "/home/u/.config/zolt"},
        LocationCase{"configHomeRelative",
                     "/usr/bin/zolt",
                     {{{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "cfg"}}, {}, {}},
                     Kind::UserConfig,
                     "/home/u/.config/zolt/zolt.INI",
                     "/home/u/.config/zolt"},
        // The program's own file name, its extension replaced.
        LocationCase{"programNameKept",
                     "/opt/tools/picker.bin",
                     {kHome, {}, {}},
                     Kind::UserConfig,
                     "/home/u/.config/zolt/picker.INI",
                     "/home/u/.config/zolt"},
        LocationCase{"programInRoot",
                     "/zolt",
                     {kHome, {}, {"/home/u"}},
                     Kind::UserConfig,
                     "/home/u/.config/zolt/zolt.INI",
                     "/home/u/.config/zolt"},
        LocationCase{"programInWritableRoot",
                     "/zolt",
                     {kHome, {}, {"/"}},
                     Kind::BesideProgram,
                     "/zolt.INI",
                     ""},
        LocationCase{"homeMissing",
                     "/usr/bin/zolt",
                     {{}, {}, {}},
                     Kind::Unusable,
                     "~/.config/zolt/zolt.INI",
                     ""},
        LocationCase{"homeEmptyConfigHomeRelative",
                     "/usr/bin/zolt",
                     {{{"HOME", ""}, {"XDG_CONFIG_HOME", "cfg"}}, {}, {}},
                     Kind::Unusable,
                     "~/.config/zolt/zolt.INI",
                     ""},
        LocationCase{"homeRelative",
                     "/usr/bin/zolt",
                     {{{"HOME", "u"}}, {}, {}},
                     Kind::Unusable,
                     "~/.config/zolt/zolt.INI",
                     ""},
        LocationCase{"homeMissingConfigHomeSet",
                     "/usr/bin/zolt",
                     {{{"XDG_CONFIG_HOME", "/cfg"}}, {}, {}},
                     Kind::UserConfig,
                     "/cfg/zolt/zolt.INI",
                     "/cfg/zolt"},
        // The program's own path unknown: never a file in the current folder.
        LocationCase{"programUnknown",
                     "",
                     {kHome, {".INI", "zolt.INI"}, {"/home/u"}},
                     Kind::Unusable,
                     "zolt.INI",
                     ""},
        LocationCase{"programRelative",
                     "bin/zolt",
                     {kHome, {"bin/zolt.INI"}, {"bin", "/home/u"}},
                     Kind::Unusable,
                     "zolt.INI",
                     ""}),
    test::CaseName{});

// Runs a test with the current folder set to a folder of its own.
class InFolder {
public:
    // The old folder is saved in the initializer, before the body changes it. If the change
    // throws, the destructor does not run, and there is nothing to restore.
    explicit InFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // A copy would set the folder back a second time, at the end of its own life.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    ~InFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// The mask drops the file type but keeps the setuid, setgid and sticky bits, so comparing with
// 0700 also shows that none of these is set. If stat fails, the zeroed struct gives mode 0 and the
// caller's comparison fails too.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(SettingsFileAtLocationTest, FirstWriteMakesThePrivateFolderWithItsParents) {
    test::TempDir dir;
    const std::string home = dir / "home";
    std::filesystem::create_directory(home);
    ::chmod(home.c_str(), 0755);
    // The fake system steers the choice alone: nothing exists and nothing is writable, so the
    // result lies below HOME. That folder is real, and the calls that follow work on the disk.
    const SettingsFile settings(
        SettingsLocation::Choose("/usr/bin/zolt", TextRules::Posix(),
                                 FakeSystem{{{"HOME", home}}, {}, {}}.Host()),
        TextRules::Posix());

    // A file that does not exist yet reads as an empty list, not as an error.
    EXPECT_EQ(settings.ReadCount(), 0);
    settings.WriteIni({"/opt/a", "/opt/b"});

    EXPECT_EQ(settings.Path(), home + "/.config/zolt/zolt.INI");
    EXPECT_EQ(ModeOf(home + "/.config"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.config/zolt"), 0700u);
    EXPECT_EQ(ModeOf(home), 0755u) << "an existing folder keeps its mode";
    EXPECT_EQ(settings.ReadIni(settings.ReadCount()),
              (std::vector<std::string>{"/opt/a", "/opt/b"}));
}

TEST(SettingsFileAtLocationTest, ExistingFolderIsUsedAsItIs) {
    test::TempDir dir;
    const std::string config = dir / "cfg";
    std::filesystem::create_directories(config + "/zolt");
    ::chmod((config + "/zolt").c_str(), 0750);
    const SettingsFile settings(
        SettingsLocation::Choose("/usr/bin/zolt", TextRules::Posix(),
                                 FakeSystem{{{"XDG_CONFIG_HOME", config}}, {}, {}}.Host()),
        TextRules::Posix());

    settings.WriteIni({"/opt/a"});

    // 0750 differs from the 0700 given to a new folder, so a write that reset the mode would show
    // here.
    EXPECT_EQ(ModeOf(config + "/zolt"), 0750u);
    EXPECT_EQ(test::ReadBytes(config + "/zolt/zolt.INI"),
              "[ItemCount]\nCount=1\n[Item]\nFile0=/opt/a\n");
}

// The .config folder cannot be made because its parent is a regular file. The error has to name
// the settings file the user would look for, not the folder step that failed, and the blocking
// file must keep its bytes.
TEST(SettingsFileAtLocationTest, FolderThatCannotBeMadeNamesTheFileInTheError) {
    test::TempDir dir;
    // A file where a folder should be: refused for root as well.
    const std::string blocker = dir / "home";
    test::WriteBytes(blocker, "not a folder");
    const SettingsFile settings(
        SettingsLocation::Choose("/usr/bin/zolt", TextRules::Posix(),
                                 FakeSystem{{{"HOME", blocker}}, {}, {}}.Host()),
        TextRules::Posix());

    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/opt/a"}); }),
              WriteRefusedMessage(blocker + "/.config/zolt/zolt.INI", TextRules::Posix()));
    EXPECT_EQ(test::ReadBytes(blocker), "not a folder");
}

// The two planted files bear the names that an empty and a relative program path would lead to in
// the current folder: ".INI" and "zolt.INI". Both hold a valid list, so reading either one would
// give a count of 1 instead of 0.
TEST(SettingsFileAtLocationTest, UnusableLocationNeitherReadsNorWritesTheCurrentFolder) {
    for (const char* program : {"", "zolt"}) {
        SCOPED_TRACE(program);
        test::TempDir dir;
        const std::string bytes = "[ItemCount]\nCount=1\n[Item]\nFile0=/opt/a\n";
        test::WriteBytes(dir / "zolt.INI", bytes);
        test::WriteBytes(dir / ".INI", bytes);
        // Declared after dir and so destroyed before it: the current folder is set back while the
        // temporary folder still exists.
        const InFolder inDir(dir.path());
        const SettingsFile settings(
            SettingsLocation::Choose(program, TextRules::Posix(), FakeSystem{}.Host()),
            TextRules::Posix());

        EXPECT_EQ(settings.ReadCount(), 0);
        // One entry is asked for and one comes back, empty because there is nothing to read.
        // "/opt/a" here would mean a planted file had been used.
        EXPECT_EQ(settings.ReadIni(1), std::vector<std::string>{""});
        EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/opt/b"}); }),
                  WriteRefusedMessage("zolt.INI", TextRules::Posix()));
        EXPECT_EQ(test::ReadBytes(dir / "zolt.INI"), bytes);
        EXPECT_EQ(test::ReadBytes(dir / ".INI"), bytes);
        // Just the two planted files: the refused write left no new or half-written file behind.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// The "~" in the path is text for the message and is not expanded. Taken as a real path it would
// be relative and create a folder named "~" in the current folder, which the last check would
// catch.
TEST(SettingsFileAtLocationTest, NoHomeRefusesTheWriteNamingTheDefaultPlace) {
    test::TempDir dir;
    const InFolder inDir(dir.path());
    const SettingsFile settings(
        SettingsLocation::Choose("/usr/bin/zolt", TextRules::Posix(), FakeSystem{}.Host()),
        TextRules::Posix());

    EXPECT_EQ(settings.ReadCount(), 0);
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/opt/a"}); }),
              WriteRefusedMessage("~/.config/zolt/zolt.INI", TextRules::Posix()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is made in the current folder";
}

} // namespace
} // namespace zolt
