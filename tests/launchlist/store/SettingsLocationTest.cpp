/*
 * Checks which settings file the program picks, and how reading and writing behave at the picked
 * place. One table runs the choice on a system described by a few names and built as a tree in
 * memory, comparing kind, path and folder to create. The next tests take a location chosen that
 * way and open it as a real file in a temporary folder, so modes, bytes and error messages come
 * from the real file system. The last table builds real trees with owners and modes, then makes
 * the choice in a child process that has taken on another user's rights. That part needs root and
 * is skipped without it.
 */
#include "launchlist/store/SettingsLocation.hpp"

#include "launchlist/store/Error.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "support/ErrorMessage.hpp"
#include "support/ListReads.hpp"
#include "support/MemoryTree.hpp"
#include "support/RealTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sys/stat.h>
#include <tuple>

namespace zolt {
namespace {

using Kind = SettingsLocation::Kind;

// Owner of the untrusted items. It has to differ from 0, which owns the rest of the tree, and from
// the user the tree reports, or those items would count as root's or the user's own.
constexpr uid_t kOther = 2000;

// A system made of a few names: what is set, what exists, where files may be
// made, and what others could have written, as a tree in memory that the
// program's own walk goes through. Every path is root's, its folders 0755 and
// its files 0644, but for the untrusted ones, which are another user's; a
// folder the program is in takes new files only when it is writable.
struct FakeSystem {
    // The sets can be left out from the right, so a table row names only what it needs.
    // FakeSystem{} has no variables and no files, and the program's folder takes no new ones.
    FakeSystem(std::map<std::string, std::string> environment = {},
               std::set<std::string> existing = {}, std::set<std::string> writableFolders = {},
               std::set<std::string> untrusted = {})
        : environment(std::move(environment)), existing(std::move(existing)),
          writableFolders(std::move(writableFolders)), untrusted(std::move(untrusted)) {}

    // A name missing here is an unset variable; a name with an empty value is a set one. Facts
    // keeps the two apart.
    std::map<std::string, std::string> environment;
    // Files by full path. Tree passes over relative entries, so the rows that list some show that
    // these never reach the choice.
    std::set<std::string> existing;
    // Only the program's own folder is looked up here, written without a slash at its end unless
    // it is the root. Other entries, such as /home/u in some rows, do not change the tree.
    std::set<std::string> writableFolders;
    // An item that is also in existing becomes another user's file; one that is not becomes
    // another user's folder. An untrusted file must therefore be listed in both sets.
    std::set<std::string> untrusted;

    // The tree for a program at program (nothing of it when it is relative).
    [[nodiscard]] std::unique_ptr<test::MemoryTree> Tree(std::string_view program) const {
        auto tree = std::make_unique<test::MemoryTree>(test::MemoryTree::Style::Posix);
        // This has to come before the folder is cut from the path below: a name without a slash
        // has no folder to cut, and rfind would find nothing.
        if (!program.starts_with('/')) {
            return tree;
        }
        tree->Add(program);
        for (const std::string& file : existing) {
            if (file.starts_with('/')) {
                // Both kinds of file get mode 0644, so only the owner makes a file in this tree
                // untrusted, never its permission bits.
                tree->Add(file, Ownership{untrusted.contains(file) ? kOther : 0, 0644});
            }
        }
        // What remains is folders, marked for Add by the slash at the end. In the row with /opt
        // untrusted, the list /opt/z/zolt.INI stays root's own, and only the folder two levels
        // above it belongs to someone else.
        for (const std::string& item : untrusted) {
            if (!existing.contains(item)) {
                tree->Add(item + "/", Ownership{kOther, 0755});
            }
        }
        // The length is at least 1 so that a program in the root keeps its slash: for /zolt rfind
        // gives 0 and the folder is "/". For /opt/z/zolt it gives 6 and the folder is /opt/z.
        const std::string folder(program.substr(0, std::max<std::size_t>(program.rfind('/'), 1)));
        if (!writableFolders.contains(folder)) {
            // The root already ends in a slash; adding another would name it "//".
            tree->RefuseNewFiles(folder == "/" ? folder : folder + "/");
        }
        return tree;
    }

    // Builds the facts from the map instead of the real environment, so the variables of whoever
    // runs the tests cannot change a result.
    [[nodiscard]] SettingsFacts Facts(const test::MemoryTree& tree) const {
        const auto variable = [this](const char* name) -> std::optional<std::string> {
            const auto it = environment.find(name);
            return it == environment.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        // The order matters: the configuration folder comes before the home folder, and as both
        // have the same type, swapping them would still compile.
        return {variable("XDG_CONFIG_HOME"), variable("HOME"), tree.User()};
    }

    // The choice for program on this system.
    [[nodiscard]] SettingsLocation::Chosen Choose(std::string_view program) const {
        // The facts and the walk use the same tree, so the user whose trust is judged is the one
        // that tree reports.
        const auto tree = Tree(program);
        return SettingsLocation::Choose(program, TextRules::Posix(), Facts(*tree), *tree);
    }
};

// One row of the table: a program on a system, and the location expected for it.
struct LocationCase {
    const char* name;
    const char* program;
    FakeSystem system;
    Kind kind;
    // Expected for the refused kinds too, where it is the name shown to the user. Without a usable
    // home it keeps the tilde as plain text.
    const char* path;
    // Filled in only by the rows that expect UserConfig. It is the list's own folder, even when
    // its parents are missing as well.
    const char* folderToCreate;

    // GoogleTest finds this through the argument's type and prints the case name; without it a
    // failure would show the raw bytes of the struct.
    friend void PrintTo(const LocationCase& c, std::ostream* os) { *os << c.name; }
};

class SettingsLocationTest : public testing::TestWithParam<LocationCase> {};

// The fields are checked with EXPECT, not ASSERT, so one run shows everything that is wrong with a
// case.
TEST_P(SettingsLocationTest, ChoosesTheFile) {
    const LocationCase& c = GetParam();
    const SettingsLocation::Chosen chosen = c.system.Choose(c.program);
    EXPECT_EQ(chosen.location.kind, c.kind);
    EXPECT_EQ(chosen.location.path, c.path);
    EXPECT_EQ(chosen.location.folderToCreate, c.folderToCreate);
    // A file to use comes with the walk that judged it; nothing else does.
    EXPECT_EQ(chosen.walk.has_value(), c.kind == Kind::BesideProgram || c.kind == Kind::UserConfig);
}

// For rows where only HOME is set, so that the user's list falls under /home/u/.config.
const std::map<std::string, std::string> kHome{{"HOME", "/home/u"}};

// The inner braces give variables, existing files, writable folders and untrusted items, in that
// order. Together the rows fix the order of the choice: a list beside the program comes first,
// even in a read-only folder; then a new one there if the folder takes files; then the user's
// configuration folder. With /usr/bin/zolt, no list and XDG_CONFIG_HOME at /cfg/u, the first two
// fail and /cfg/u/zolt/zolt.INI is chosen. A relative XDG_CONFIG_HOME such as cfg is passed over
// in favour of HOME.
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
        // A list others could have written is not used, and no other is
        // looked for in its place.
        LocationCase{"besideExistsUntrusted",
                     "/opt/z/zolt",
                     {kHome,
                      {"/opt/z/zolt.INI", "/home/u/.config/zolt/zolt.INI"},
                      {"/opt/z"},
                      {"/opt/z/zolt.INI"}},
                     Kind::Untrusted,
                     "/opt/z/zolt.INI",
                     ""},
        LocationCase{"besideInAnUntrustedFolder",
                     "/opt/z/zolt",
                     {kHome, {"/opt/z/zolt.INI"}, {"/opt/z"}, {"/opt"}},
                     Kind::Untrusted,
                     "/opt/z/zolt.INI",
                     ""},
        // With no list yet, an untrusted folder is as good as a read-only one.
        LocationCase{"besideMissingFolderUntrusted",
                     "/pub/zolt",
                     {kHome, {}, {"/pub"}, {"/pub"}},
                     Kind::UserConfig,
                     "/home/u/.config/zolt/zolt.INI",
                     "/home/u/.config/zolt"},
        LocationCase{
            "configListUntrusted",
            "/usr/bin/zolt",
            {kHome, {"/home/u/.config/zolt/zolt.INI"}, {}, {"/home/u/.config/zolt/zolt.INI"}},
            Kind::Untrusted,
            "/home/u/.config/zolt/zolt.INI",
            ""},
        // No list is made where others could have put one first.
        LocationCase{"configFolderUntrustedWithoutAList",
                     "/usr/bin/zolt",
                     {kHome, {}, {}, {"/home/u"}},
                     Kind::Untrusted,
                     "/home/u/.config/zolt/zolt.INI",
                     ""},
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
    // The old folder is stored before the body changes it. If the change throws, the destructor
    // does not run, and nothing needs undoing.
    explicit InFolder(const std::filesystem::path& folder) : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    // A copy would set the folder back a second time, possibly after another test had moved on.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    // Declare this after the TempDir it points into: locals are destroyed in reverse order, so the
    // process leaves the folder before the TempDir goes.
    ~InFolder() { std::filesystem::current_path(old_); }

private:
    std::filesystem::path old_;
};

// The real file at a location chosen on a fake system, for the running user.
SettingsFile RealFileAt(SettingsLocation::Chosen chosen) {
    // Only the location is handed on. The walk over the tree in memory is dropped, because it says
    // nothing about the real files that are opened here.
    return {std::move(chosen.location), TextRules::Posix(), test::Files(),
            UserFacts::OfThisProcess()};
}

// The permission bits of a real file or folder, following links.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    // EXPECT, because ASSERT can only be used in a function that returns void. The path in the
    // message tells which of several calls failed.
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // Drops the file type but keeps the setuid, setgid and sticky bits: a folder's 040700 becomes
    // 0700.
    return st.st_mode & 07777;
}

// The choice sees the home folder only as a name in HOME; the folders below it are made on disk by
// the write.
TEST(SettingsFileAtLocationTest, FirstWriteMakesThePrivateFolderWithItsParents) {
    test::TempDir dir;
    const std::string home = dir / "home";
    // The mode given by create_directory depends on the umask, so the chmod after it sets 0755
    // exactly. The later check that the mode is kept relies on that.
    std::filesystem::create_directory(home);
    ::chmod(home.c_str(), 0755);
    const SettingsFile settings =
        RealFileAt(FakeSystem{{{"HOME", home}}, {}, {}}.Choose("/usr/bin/zolt"));

    // Comes before the write, while .config does not exist yet: a missing list reads as empty and
    // is no error.
    EXPECT_EQ(settings.Open().ReadCount(), 0);
    settings.WriteIni({"/opt/a", "/opt/b"});

    EXPECT_EQ(settings.Path(), home + "/.config/zolt/zolt.INI");
    // Both levels have to be private, the parent .config as well as the folder named in the
    // location.
    EXPECT_EQ(ModeOf(home + "/.config"), 0700u);
    EXPECT_EQ(ModeOf(home + "/.config/zolt"), 0700u);
    EXPECT_EQ(ModeOf(home), 0755u) << "an existing folder keeps its mode";
    EXPECT_EQ(test::ReadList(settings), (std::vector<std::string>{"/opt/a", "/opt/b"}));
}

TEST(SettingsFileAtLocationTest, ExistingFolderIsUsedAsItIs) {
    test::TempDir dir;
    // Both levels exist before the write, and 0750 is unlike the 0700 given to new folders, so a
    // write that reset the mode would be noticed.
    const std::string config = dir / "cfg";
    std::filesystem::create_directories(config + "/zolt");
    ::chmod((config + "/zolt").c_str(), 0750);
    const SettingsFile settings =
        RealFileAt(FakeSystem{{{"XDG_CONFIG_HOME", config}}, {}, {}}.Choose("/usr/bin/zolt"));

    settings.WriteIni({"/opt/a"});

    EXPECT_EQ(ModeOf(config + "/zolt"), 0750u);
    // Compares the whole file, which fixes the format: the count first, then the entries numbered
    // from 0, with a newline after the last one.
    EXPECT_EQ(test::ReadBytes(config + "/zolt/zolt.INI"),
              "[ItemCount]\nCount=1\n[Item]\nFile0=/opt/a\n");
}

TEST(SettingsFileAtLocationTest, FolderThatCannotBeMadeNamesTheFileInTheError) {
    test::TempDir dir;
    // A file where a folder should be: refused for root as well.
    const std::string blocker = dir / "home";
    test::WriteBytes(blocker, "not a folder");
    const SettingsFile settings =
        RealFileAt(FakeSystem{{{"HOME", blocker}}, {}, {}}.Choose("/usr/bin/zolt"));

    // The message has to name the list the user asked for, not the file that stands in the way or
    // the folder that could not be made.
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/opt/a"}); }),
              WriteRefusedMessage(blocker + "/.config/zolt/zolt.INI", TextRules::Posix()));
    // The failed write must not have replaced the blocking file with a folder or changed its
    // content.
    EXPECT_EQ(test::ReadBytes(blocker), "not a folder");
}

// Neither program path starts with a slash, so the program's folder is unknown and the location is
// unusable. Each pass gets a fresh folder holding two lists that a careless relative path would
// find.
TEST(SettingsFileAtLocationTest, UnusableLocationNeitherReadsNorWritesTheCurrentFolder) {
    for (const char* program : {"", "zolt"}) {
        SCOPED_TRACE(program);
        test::TempDir dir;
        // A valid list with one entry: if it were read by mistake, the count would be 1 and not 0.
        const std::string bytes = "[ItemCount]\nCount=1\n[Item]\nFile0=/opt/a\n";
        test::WriteBytes(dir / "zolt.INI", bytes);
        // The name that is left when the extension is added to an empty program name.
        test::WriteBytes(dir / ".INI", bytes);
        const InFolder inDir(dir.path());
        const SettingsFile settings = RealFileAt(FakeSystem{}.Choose(program));

        const SettingsFile::Reading list = settings.Open();
        EXPECT_EQ(list.ReadCount(), 0);
        // Asking for one entry in spite of the count of 0 must not bring up /opt/a from the file
        // in the current folder.
        EXPECT_EQ(list.ReadIni(1), std::vector<std::string>{""});
        EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/opt/b"}); }),
                  WriteRefusedMessage("zolt.INI", TextRules::Posix()));
        EXPECT_EQ(test::ReadBytes(dir / "zolt.INI"), bytes);
        EXPECT_EQ(test::ReadBytes(dir / ".INI"), bytes);
        // Counts the folder's entries. The two lists written above must be the only ones, so a
        // temporary file left by the refused write would fail here too.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                std::filesystem::directory_iterator()),
                  2);
    }
}

// Here the program's path is absolute, so the choice gets past it and fails only for want of a
// home. The tilde in the expected name is not expanded, and must not become a folder called ~ in
// the current one.
TEST(SettingsFileAtLocationTest, NoHomeRefusesTheWriteNamingTheDefaultPlace) {
    test::TempDir dir;
    const InFolder inDir(dir.path());
    const SettingsFile settings = RealFileAt(FakeSystem{}.Choose("/usr/bin/zolt"));

    EXPECT_EQ(settings.Open().ReadCount(), 0);
    EXPECT_EQ(test::ErrorMessage([&] { settings.WriteIni({"/opt/a"}); }),
              WriteRefusedMessage("~/.config/zolt/zolt.INI", TextRules::Posix()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing is made in the current folder";
}

// The list check on real trees, asked in a child process as root without its
// file-permission overrides and as an ordinary user; owners relative to the
// asker. The program sits at app/zolt unless the case says otherwise, the
// user's configuration folder is cfg.
using test::Asker;
using test::ItemKind;
using test::RealItem;
using test::Who;

// One real tree and the choice expected in it. The rows name each item's path, type and mode, then
// its owner, link target and group where these matter.
struct ListCase {
    const char* name;
    std::vector<RealItem> tree;
    Kind kind;
    const char* path; // below the tree's root
    // Last, so that rows can leave it out; only the case with the open folder two levels up sets
    // it.
    const char* program = "app/zolt";
};

void PrintTo(const ListCase& c, std::ostream* os) {
    *os << c.name;
}

// Each test gets a tree together with the user who asks, so the same expectation must hold for
// both askers.
class RealListTest : public testing::TestWithParam<std::tuple<ListCase, Asker>> {};

TEST_P(RealListTest, UsesOnlyAListNobodyElseCouldHaveWritten) {
    // Tested before anything is built, since only root can give files away and then take on
    // another user's rights.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    const auto& [c, asker] = GetParam();
    const test::RealTree tree(asker);
    if (!tree.Reachable()) {
        GTEST_SKIP() << "this system keeps the asking user out of " << tree.Dir().path()
                     << " or lets others change the way there";
    }
    // A fatal failure inside Build returns only from Build. Without this check the test would go
    // on with half a tree.
    ASSERT_NO_FATAL_FAILURE(tree.Build(c.tree));
    const std::string root = tree.Dir().path().string() + "/";
    const std::string expected = root + c.path;
    // Read before the child starts, to be compared after the child has tried to write.
    const std::string before = test::ReadBytes(expected);
    // The asker's rights are taken on in a child process, so the tests that follow keep root's.
    // The parent sees only the exit code: 0 for success, 1 for a wrong choice, 2 when the user
    // could not be changed, 3 when an untrusted list was not refused as expected.
    EXPECT_EXIT(
        {
            if (!test::BecomeAsker(asker)) {
                // _Exit runs no destructors or exit handlers, so cleaning up the tree is left to
                // the parent.
                std::_Exit(2);
            }
            SettingsFacts facts;
            facts.configHome = root + "cfg";
            facts.user = UserFacts::OfThisProcess();
            const SettingsLocation location =
                SettingsLocation::Choose(root + c.program, TextRules::Posix(), facts, test::Files())
                    .location;
            if (location.kind != c.kind || location.path != expected) {
                // The parent shows the child's error output when the exit code is wrong. std::cerr
                // is flushed after each output, so the text is not lost to _Exit.
                std::cerr << "chose " << location.path << " as " << static_cast<int>(location.kind)
                          << "\n";
                std::_Exit(1);
            }
            if (location.kind == Kind::Untrusted) {
                // Neither read nor written, whoever may write it.
                const SettingsFile settings(location, TextRules::Posix(), test::Files(),
                                            facts.user);
                const std::string refused = UntrustedListMessage(expected, TextRules::Posix());
                // The bytes are compared last, after the write has been tried; any earlier and a
                // write that went through would be missed. The check and the write must both fail
                // with the same message.
                if (test::ErrorMessage([&] { settings.RequireTrusted(); }) != refused ||
                    test::ErrorMessage([&] { settings.WriteIni({"/bin/true"}); }) != refused ||
                    settings.Open().ReadCount() != 0 || test::ReadBytes(expected) != before) {
                    std::_Exit(3);
                }
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

using enum ItemKind;

// The rows come in near pairs that differ in one thing. A list in a 0777 folder is refused, but in
// a 01777 one it is used, as the sticky bit stops others from replacing a file they do not own.
// Without a list the 0777 folder is passed over for cfg. The link case expects the link's path,
// not its target's. In the last row app is 0555, so neither asker can make a list there and the
// choice moves on to the other user's list in cfg.
const std::vector<ListCase> kListCases{
    {"ownList", {{"app/zolt.INI", File, 0644}}, Kind::BesideProgram, "app/zolt.INI"},
    {"rootsSharedList",
     {{"app/zolt.INI", File, 0644, Who::Root}, {"app", Folder, 0755, Who::Root}},
     Kind::BesideProgram,
     "app/zolt.INI"},
    {"anotherUsersList",
     {{"app/zolt.INI", File, 0644, Who::Other}, {"app", Folder, 0755, Who::Root}},
     Kind::Untrusted,
     "app/zolt.INI"},
    {"listInAnOpenFolder",
     {{"app/zolt.INI", File, 0644}, {"app", Folder, 0777, Who::Root}},
     Kind::Untrusted,
     "app/zolt.INI"},
    {"noListInAnOpenFolder",
     {{"app", Folder, 0777, Who::Root}},
     Kind::UserConfig,
     "cfg/zolt/zolt.INI"},
    {"ownListInAStickyFolder",
     {{"app/zolt.INI", File, 0644}, {"app", Folder, 01777, Who::Root}},
     Kind::BesideProgram,
     "app/zolt.INI"},
    {"listOthersMayWriteThroughItsGroup",
     {{"app/zolt.INI", File, 0664, Who::Me, {}, Who::Other}},
     Kind::Untrusted,
     "app/zolt.INI"},
    {"linkToAListInAnOpenFolder",
     {{"pub/list", File, 0644},
      {"pub", Folder, 0777, Who::Root},
      {"app/zolt.INI", Link, 0, Who::Me, "../pub/list"}},
     Kind::Untrusted,
     "app/zolt.INI"},
    {"openFolderTwoLevelsUp",
     {{"open/app/zolt.INI", File, 0644}, {"open", Folder, 0777, Who::Root}},
     Kind::Untrusted,
     "open/app/zolt.INI",
     "open/app/zolt"},
    {"configListOfAnotherUser",
     {{"cfg/zolt/zolt.INI", File, 0644, Who::Other}, {"app", Folder, 0555, Who::Root}},
     Kind::Untrusted,
     "cfg/zolt/zolt.INI"},
};

// Combines the ten trees with the two askers into twenty tests, each named after its case and
// asker.
INSTANTIATE_TEST_SUITE_P(Table, RealListTest,
                         testing::Combine(testing::ValuesIn(kListCases),
                                          testing::Values(Asker::RootWithoutOverrides,
                                                          Asker::Nobody)),
                         test::CaseAndAskerName());

} // namespace
} // namespace zolt
