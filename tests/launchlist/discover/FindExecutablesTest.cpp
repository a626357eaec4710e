/*
 * Pins down which executables FindExecutables puts into a list, first on an in-memory tree with
 * Windows-style paths, then on real files below a temporary folder. Table rows give a tree and the
 * paths expected from it; the test body builds the tree, runs the discovery and compares. The
 * questions of owner and mode are asked on both kinds of tree, and the real one is walked in a
 * child process that takes on the asking user's identity, so the test process keeps its own. Real
 * trees need a base folder where others can't add names, and real owners need root; without these
 * the tests skip instead of failing.
 */
#include "launchlist/discover/FindExecutables.hpp"

#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/Error.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "launchlist/trust/PathTrust.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "support/Asker.hpp"
#include "support/MemoryTree.hpp"
#include "support/RealTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <algorithm>
#include <array>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iostream>
#include <optional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace zolt {
namespace {

using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;

// One name to put into the in-memory tree. Parent folders need no row: the single item
// C:\APPS\TOOLS\X.EXE is enough for APPS and TOOLS to be walked.
struct TreeItem {
    std::string path; // a folder ends with "\"
    // kAttr flags or-ed together. Hidden or system keeps an item out, and everything below it if
    // it is a folder; read-only and archive change nothing.
    std::uint32_t attributes = 0;
};

// 3 + 100 + 1 + 100 + 1 + 100 + 4 = 309 bytes, over the 255 that a settings entry keeps. The file
// is an .EXE two levels below the root, where it would otherwise be found, so its length alone can
// rule it out.
const std::string kLongPath = "C:\\" + std::string(100, 'A') + "\\" + std::string(100, 'B') + "\\" +
                              std::string(100, 'C') + ".EXE";

// The root of the drive that holds a Windows directory: its first letter and
// ":\". The Windows cases start discovery there.
std::string WindowsRoot(std::string_view windowsDirectory) {
    // substr clamps to the text it has, so an empty directory gives ":\" alone instead of
    // throwing. The letter keeps its case.
    return std::string(windowsDirectory.substr(0, 1)) + ":\\";
}

// A row whose result is compared in order and with duplicates, because here the sequence of the
// walk is part of what is tested.
struct WindowsCase {
    const char* name;
    // Only the first letter counts: D:\WIN starts the walk at D:\, not inside WIN, and leaves
    // drive C alone.
    const char* windowsDirectory;
    std::vector<TreeItem> tree;
    // Paths in the order of discovery, without the entry that the test puts into the list
    // beforehand.
    std::vector<std::string> expected;
};

// googletest finds this by argument-dependent lookup. Without it, a row would be printed as the
// raw bytes of the struct.
void PrintTo(const WindowsCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsDiscoveryTest : public testing::TestWithParam<WindowsCase> {};

// The walk takes the level-1 folders in turn: first the files in the folder, then those in its
// "..", then those in its subfolders. With BOOT.EXE in the root and ZED.EXE, ABC.EXE and
// TOOLS\X.EXE in APPS, the list becomes ZED, ABC, APPS\..\BOOT.EXE, TOOLS\X.EXE. The root's own
// files are reached only through "..", so they come once for each visible level-1 folder and not
// at all without one.
TEST_P(WindowsDiscoveryTest, FindsTwoLevelsBelowTheRoot) {
    const WindowsCase& c = GetParam();
    test::MemoryTree tree;
    for (const TreeItem& item : c.tree) {
        tree.Add(item.path, item.attributes);
    }
    // An entry from before the run: discovery must append behind it and neither clear nor reorder
    // what the list holds.
    std::vector<std::string> list{"KEPT"};
    // The one tree stands in for both things the Linux tests pass separately, the file system and
    // the enumerator that lists folders.
    FindExecutables(WindowsRoot(c.windowsDirectory), TextRules::Windows932(), tree, tree,
                    tree.User(), list);

    std::vector<std::string> expected{"KEPT"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    // Order and count both matter here: a path found twice, or two folders walked in the wrong
    // order, fails the row.
    EXPECT_THAT(list, ElementsAreArray(expected));
    // Without this, the next check would also pass as 0 == 0 when no folder had been opened at
    // all.
    EXPECT_GT(tree.Opened(), 0);
    // Every listing that was opened has been closed again, also in the rows that find nothing or
    // pass over folders.
    EXPECT_EQ(tree.Closed(), tree.Opened());
}

// Left out are files deeper than level 2, folders that merely end in .EXE, names like "noexe" that
// lack the dot, and everything below a hidden or system folder: SECRET\SUB\B.EXE carries no
// attribute of its own and still stays out.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsDiscoveryTest,
    testing::Values(
        WindowsCase{
            "levelOneThroughDotLevelTwoDirectlyNothingDeeper",
            "C:\\WINDOWS",
            {{"C:\\APPS\\EDIT.EXE"}, {"C:\\APPS\\TOOLS\\X.EXE"}, {"C:\\APPS\\TOOLS\\SUB\\Y.EXE"}},
            {"C:\\APPS\\EDIT.EXE", "C:\\APPS\\TOOLS\\X.EXE"}},
        WindowsCase{"rootOnceForEachLevelOneFolder",
                    "C:\\WINDOWS",
                    {{"C:\\BOOT.EXE"}, {"C:\\APPS\\"}, {"C:\\GAMES\\"}},
                    {"C:\\APPS\\..\\BOOT.EXE", "C:\\GAMES\\..\\BOOT.EXE"}},
        WindowsCase{"discoveryOrderKeptAndNothingDeduplicated",
                    "C:\\WINDOWS",
                    {{"C:\\BOOT.EXE"},
                     {"C:\\APPS\\ZED.EXE"},
                     {"C:\\APPS\\ABC.EXE"},
                     {"C:\\APPS\\TOOLS\\X.EXE"}},
                    {"C:\\APPS\\ZED.EXE", "C:\\APPS\\ABC.EXE", "C:\\APPS\\..\\BOOT.EXE",
                     "C:\\APPS\\TOOLS\\X.EXE"}},
        WindowsCase{"hiddenAndSystemSkipped",
                    "C:\\WINDOWS",
                    {{"C:\\SECRET\\", kAttrHidden},
                     {"C:\\SECRET\\A.EXE"},
                     {"C:\\SECRET\\SUB\\B.EXE"},
                     {"C:\\RECYCLED\\", kAttrSystem},
                     {"C:\\RECYCLED\\SUB\\C.EXE"},
                     {"C:\\APPS\\CACHE\\", kAttrHidden},
                     {"C:\\APPS\\CACHE\\D.EXE"},
                     {"C:\\APPS\\HIDE.EXE", kAttrHidden},
                     {"C:\\APPS\\SYS.EXE", kAttrSystem},
                     {"C:\\APPS\\OLD.EXE", kAttrReadOnly | kAttrArchive},
                     {"C:\\APPS\\TOOLS\\LOCK.EXE", kAttrHidden | kAttrSystem}},
                    {"C:\\APPS\\OLD.EXE"}},
        WindowsCase{"levelOneFileAndOtherExtensionsAddNothing",
                    "C:\\WINDOWS",
                    {{"C:\\CONFIG.SYS"}, {"C:\\APPS\\README.TXT"}, {"C:\\APPS\\EXE\\"}},
                    {}},
        WindowsCase{"foldersNamedExeAreNoExecutables",
                    "C:\\WINDOWS",
                    {{"C:\\ROOT.EXE\\"},
                     {"C:\\APPS\\DIR.EXE\\"},
                     {"C:\\APPS\\TOOLS\\SUB.EXE\\"},
                     {"C:\\APPS\\TOOLS\\REAL.EXE"}},
                    {"C:\\APPS\\TOOLS\\REAL.EXE"}},
        WindowsCase{"extensionMatchedWithoutCase",
                    "C:\\WINDOWS",
                    {{"C:\\APPS\\edit.Exe"}, {"C:\\APPS\\noexe"}},
                    {"C:\\APPS\\edit.Exe"}},
        WindowsCase{"onlyTheWindowsDrive",
                    "D:\\WIN",
                    {{"C:\\APPS\\A.EXE"}, {"D:\\WIN\\B.EXE"}, {"D:\\APPS\\TOOLS\\C.EXE"}},
                    {"D:\\WIN\\B.EXE", "D:\\APPS\\TOOLS\\C.EXE"}},
        // The settings file would give back its first 255 bytes: another file.
        WindowsCase{"longEntriesLeftOut", "C:\\WINDOWS", {{kLongPath}}, {}},
        WindowsCase{"emptyDrive", "C:\\WINDOWS", {{"C:\\WINDOWS\\"}}, {}}),
    test::CaseName{});

// Owners and modes in the fake tree: which files a discovery may collect.
constexpr uid_t kMe = test::MemoryTree::kUser;
// Root can change anything anyway, so files and folders of root's are accepted just like the
// user's own.
constexpr uid_t kRoot = 0;
// Must differ from both kRoot and kUser, or the rows about another user's files would test files
// that are accepted.
constexpr uid_t kOther = 2000;
// Group write through this group counts as the user's own write, for a file as well as for a
// folder on the way to it.
constexpr gid_t kMyGroup = test::MemoryTree::kUserGroup;
// Must differ from kUserGroup: the same mode 0775 is accepted with that group and refused with
// this one.
constexpr gid_t kSharedGroup = 100;

// The defaults let a row name a path alone, which gives a file of the user's with mode 0755.
// Writing {} for the ownership is something else: it passes Ownership's own defaults, not the
// {kMe, 0755} of this constructor.
struct OwnedItem {
    // A link when target is set, owned as ownership says. A folder ends with "\".
    OwnedItem(std::string path, Ownership ownership = {kMe, 0755}, std::string target = {})
        : path(std::move(path)), ownership(ownership), target(std::move(target)) {}
    std::string path;
    // Owner, mode and, where it matters, group. Rows that leave the group out get Ownership's
    // default, which must not act as the private group: GROUP.EXE with {kMe, 0775} is expected to
    // be refused.
    Ownership ownership;
    // Where the link leads, either from the drive's root or, as in ..\DATA\LINK, from the folder
    // that holds the link. Empty for a file or folder.
    std::string target;
};

// A row about owners and modes. Unlike a WindowsCase, it says only which paths are kept, not in
// what order.
struct PlantCase {
    const char* name;
    std::vector<OwnedItem> tree;
    std::vector<std::string> expected;
};

void PrintTo(const PlantCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows run under the suite name Table/PlantedFileTest, so the plain TESTs below that use the
// same name do not clash with this fixture.
class PlantedFileTest : public testing::TestWithParam<PlantCase> {};

// A file is kept when it belongs to the user or root, nobody else may write to it, and the same
// holds for each folder on the way. Mode 0757 fails on the write bit for others, 0775 on the
// group's, 0700 passes. The sticky bit doesn't help: nothing comes out of C:\TMP with 01777, not
// even the user's own file. Folders without a row, such as C:\APPS, must come with an ownership
// that passes, or the rows could expect nothing from them.
TEST_P(PlantedFileTest, CollectsOnlyWhatNobodyElseCanHavePlanted) {
    const PlantCase& c = GetParam();
    test::MemoryTree tree;
    for (const OwnedItem& item : c.tree) {
        // A link is judged by the folders it is looked up in and by its target, not by its own
        // owner: another user's link in C:\APPS is kept, since only those who may write to APPS
        // can replace it. CHAIN-PUB.EXE is refused because its second step ends in a folder with
        // mode 0777. BACK-UP.EXE passes through PUB but takes only ".." there, a name nobody can
        // replace, so it is kept.
        if (item.target.empty()) {
            // The attributes are 0 throughout, so nothing but owner and mode can keep an item out.
            tree.Add(item.path, 0, item.ownership);
        } else {
            tree.AddLink(item.path, item.target, item.ownership);
        }
    }
    std::vector<std::string> list;
    FindExecutables("C:\\", TextRules::Windows932(), tree, tree, tree.User(), list);
    // Compared without order, but a path found twice would still fail.
    EXPECT_THAT(list, UnorderedElementsAreArray(c.expected));
}

// The targets of links sit three levels down, where a discovery never looks.
INSTANTIATE_TEST_SUITE_P(
    Table, PlantedFileTest,
    testing::Values(PlantCase{"fileOfAnotherUser",
                              {{"C:\\APPS\\MINE.EXE"},
                               {"C:\\APPS\\ROOTS.EXE", {kRoot, 0755}},
                               {"C:\\APPS\\THEIRS.EXE", {kOther, 0755}},
                               {"C:\\APPS\\THEIRS-NO-WRITE.EXE", {kOther, 0555}}},
                              {"C:\\APPS\\MINE.EXE", "C:\\APPS\\ROOTS.EXE"}},
                    PlantCase{"fileOthersMayWrite",
                              {{"C:\\APPS\\GROUP.EXE", {kMe, 0775}},
                               {"C:\\APPS\\WORLD.EXE", {kRoot, 0757}},
                               {"C:\\APPS\\WORLD-ONLY.EXE", {kRoot, 0702}},
                               {"C:\\APPS\\OWNER.EXE", {kMe, 0700}}},
                              {"C:\\APPS\\OWNER.EXE"}},
                    // Nothing through a folder others may add to, sticky or
                    // not: a name freed there could be theirs at a later start.
                    PlantCase{"folderOthersMayAddTo",
                              {{"C:\\PUB\\", {kRoot, 0777}},
                               {"C:\\PUB\\ROOTS.EXE", {kRoot, 0755}},
                               {"C:\\PUB\\MINE.EXE"},
                               {"C:\\SHARED\\", {kMe, 0775}},
                               {"C:\\SHARED\\MINE.EXE"},
                               {"C:\\TMP\\", {kRoot, 01777}},
                               {"C:\\TMP\\ROOTS.EXE", {kRoot, 0755}},
                               {"C:\\TMP\\MINE.EXE"},
                               {"C:\\TMP\\THEIRS.EXE", {kOther, 0755}},
                               {"C:\\TMP\\GAME\\", {kOther, 0755}},
                               {"C:\\TMP\\GAME\\ROOTS.EXE", {kRoot, 0755}},
                               {"C:\\HOME\\", {kRoot, 0755}},
                               {"C:\\HOME\\BOB\\", {kOther, 01755}},
                               {"C:\\HOME\\BOB\\ROOTS.EXE", {kRoot, 0755}},
                               {"C:\\MINE\\", {kMe, 01755}},
                               {"C:\\MINE\\TOOL.EXE"}},
                              {"C:\\MINE\\TOOL.EXE"}},
                    PlantCase{"linkFollowsTheRulesOfItsTarget",
                              {{"C:\\DATA\\X\\Y\\GOOD", {kRoot, 0755}},
                               {"C:\\DATA\\X\\Y\\THEIRS", {kOther, 0755}},
                               {"C:\\DATA\\X\\Y\\GROUP", {kRoot, 0775}},
                               {"C:\\DATA\\X\\PUB\\", {kRoot, 0777}},
                               {"C:\\DATA\\X\\PUB\\GOOD", {kRoot, 0755}},
                               {"C:\\APPS\\GOOD.EXE", {}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\APPS\\THEIRS.EXE", {}, "C:\\DATA\\X\\Y\\THEIRS"},
                               {"C:\\APPS\\GROUP.EXE", {}, "C:\\DATA\\X\\Y\\GROUP"},
                               {"C:\\APPS\\IN-PUB.EXE", {}, "C:\\DATA\\X\\PUB\\GOOD"},
                               {"C:\\APPS\\CHAIN.EXE", {}, "C:\\APPS\\GOOD.EXE"},
                               {"C:\\APPS\\CHAIN-PUB.EXE", {}, "C:\\APPS\\IN-PUB.EXE"},
                               {"C:\\APPS\\DANGLING.EXE", {}, "C:\\DATA\\MISSING"}},
                              {"C:\\APPS\\GOOD.EXE", "C:\\APPS\\CHAIN.EXE"}},
                    PlantCase{"linkInAFolderOthersMayWrite",
                              {{"C:\\DATA\\X\\Y\\GOOD", {kRoot, 0755}},
                               {"C:\\PUB\\", {kRoot, 0777}},
                               {"C:\\PUB\\GOOD.EXE", {}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\TMP\\", {kRoot, 01777}},
                               {"C:\\TMP\\GOOD.EXE", {}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\TMP\\THEIRS.EXE", {kOther, 0777}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\APPS\\THEIRS.EXE", {kOther, 0777}, "C:\\DATA\\X\\Y\\GOOD"}},
                              {"C:\\APPS\\THEIRS.EXE"}},
                    // The whole way counts, not only the folder holding the file.
                    PlantCase{"openOrForeignFolderTwoLevelsUp",
                              {{"C:\\PUB\\", {kRoot, 0777}},
                               {"C:\\PUB\\SUB\\", {kRoot, 0755}},
                               {"C:\\PUB\\SUB\\TOOL.EXE", {kRoot, 0755}},
                               {"C:\\SRV\\", {kOther, 0755}},
                               {"C:\\SRV\\TOOLS\\", {kRoot, 0755}},
                               {"C:\\SRV\\TOOLS\\TOOL.EXE", {kRoot, 0755}},
                               {"C:\\TMP\\", {kRoot, 01777}},
                               {"C:\\TMP\\MINE\\TOOL.EXE", {kRoot, 0755}},
                               {"C:\\TMP\\THEIRS\\", {kOther, 0755}},
                               {"C:\\TMP\\THEIRS\\TOOL.EXE", {kRoot, 0755}}},
                              {}},
                    PlantCase{"linkChainThroughAnOpenFolder",
                              {{"C:\\DATA\\X\\Y\\GOOD", {kRoot, 0755}},
                               {"C:\\PUB\\", {kRoot, 0777}},
                               {"C:\\PUB\\LINK", {kOther, 0777}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\TMP\\", {kRoot, 01777}},
                               {"C:\\TMP\\LINK", {}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\TMP\\THEIR-LINK", {kOther, 0777}, "C:\\DATA\\X\\Y\\GOOD"},
                               {"C:\\DATA\\LINK", {}, "X\\Y\\GOOD"},
                               {"C:\\APPS\\VIA-PUB.EXE", {}, "C:\\PUB\\LINK"},
                               {"C:\\APPS\\VIA-TMP.EXE", {}, "C:\\TMP\\LINK"},
                               {"C:\\APPS\\VIA-THEIRS.EXE", {}, "C:\\TMP\\THEIR-LINK"},
                               {"C:\\APPS\\TRUSTED.EXE", {}, "..\\DATA\\LINK"},
                               {"C:\\APPS\\BACK-UP.EXE", {}, "..\\PUB\\..\\DATA\\LINK"}},
                              {"C:\\APPS\\TRUSTED.EXE", "C:\\APPS\\BACK-UP.EXE"}},
                    // Group write is the user's own only through the user's private group.
                    PlantCase{"groupWrite",
                              {{"C:\\APPS\\MINE.EXE", {kMe, 0775, kMyGroup}},
                               {"C:\\APPS\\ROOTS.EXE", {kRoot, 0775, kMyGroup}},
                               {"C:\\APPS\\SHARED.EXE", {kMe, 0775, kSharedGroup}},
                               {"C:\\APPS\\WORLD.EXE", {kMe, 0777, kMyGroup}},
                               {"C:\\OWN\\", {kMe, 0775, kMyGroup}},
                               {"C:\\OWN\\TOOL.EXE"},
                               {"C:\\TEAM\\", {kMe, 0775, kSharedGroup}},
                               {"C:\\TEAM\\TOOL.EXE"}},
                              {"C:\\APPS\\MINE.EXE", "C:\\APPS\\ROOTS.EXE", "C:\\OWN\\TOOL.EXE"}}),
    test::CaseName{});

// A folder none of whose names can be kept (one others may add to, or one the
// rule does not trust) is read only as far as its "..", whatever it holds:
// the root's own executables still come once for it, as for every level-1
// folder.
TEST(PlantedFileTest, AFolderNothingOfWhichCanBeKeptIsReadOnlyToItsDotDot) {
    // Deciding that a folder can give nothing must come before its names are read; otherwise a
    // crowded folder of someone else's sets how long a first run takes.
    test::MemoryTree tree;
    // Lies in the root, so it can only be found through the ".." of the two folders below, which
    // is why their listings can't be skipped altogether.
    tree.Add("C:\\BOOT.EXE");
    tree.Add("C:\\TMP\\", 0, {kRoot, 01777});
    tree.Add("C:\\THEIRS\\", 0, {kOther, 0755});
    // A full reading would hand out 1002 names for each folder, the thousand here plus "." and
    // "..", which is far from the 2 expected.
    for (int i = 0; i < 1000; ++i) {
        tree.Add("C:\\TMP\\F" + std::to_string(i) + "\\");
        tree.Add("C:\\THEIRS\\F" + std::to_string(i) + "\\");
    }
    std::vector<std::string> list;
    FindExecutables("C:\\", TextRules::Windows932(), tree, tree, tree.User(), list);
    // The folders themselves are not trusted, but their ".." leads back to the root, and that is.
    EXPECT_THAT(list,
                UnorderedElementsAreArray({"C:\\TMP\\..\\BOOT.EXE", "C:\\THEIRS\\..\\BOOT.EXE"}));
    // Counts the names handed out for this folder. Stopping at 2 relies on the tree giving "." and
    // ".." ahead of the other names.
    EXPECT_EQ(tree.Read("C:\\TMP"), 2U) << "\".\" and \"..\" alone";
    EXPECT_EQ(tree.Read("C:\\THEIRS"), 2U);
}

// The starting folder is judged like any other on the way: whoever may write to it could put
// another APPS in place of this one, so EDIT.EXE is left out although nothing is wrong with the
// file or its own folder.
TEST(PlantedFileTest, NothingBelowARootOthersMayWrite) {
    test::MemoryTree tree;
    // Naming the root itself gives it an owner and a mode; the other tests leave it as the tree
    // makes it.
    tree.Add("C:\\", 0, {kRoot, 0777});
    tree.Add("C:\\APPS\\EDIT.EXE");
    std::vector<std::string> list;
    FindExecutables("C:\\", TextRules::Windows932(), tree, tree, tree.User(), list);
    EXPECT_THAT(list, testing::IsEmpty());
}

// Checks this file's own helper. A wrong root there would make the Windows rows walk another
// drive, and the rows that expect nothing would pass for the wrong reason.
TEST(WindowsRootTest, FirstLetterOfTheWindowsDirectory) {
    EXPECT_EQ(WindowsRoot("C:\\WINDOWS"), "C:\\");
    EXPECT_EQ(WindowsRoot("d:\\win"), "d:\\");
}

// A real tree under a temporary folder that plays the root, in the build's
// own folder: nothing reached through the system's sticky one is kept.
class LinuxDiscoveryTest : public testing::Test {
protected:
    // A skip in SetUp also keeps the test body from running. On a base folder others may add to,
    // the discovery would rightly keep nothing, and the tests that expect finds would fail because
    // of the place and not the code.
    void SetUp() override {
        if (!test::LastingFor(::geteuid(), dir.path().string())) {
            GTEST_SKIP() << "others may add names on the way to " << dir.path();
        }
    }
    // Makes the missing parent folders, then the file, and sets the mode last with chmod, which
    // the umask does not cut: 0755 is exactly 0755. A failed assertion leaves only this helper;
    // the calling test is marked as failed but goes on.
    void File(const std::string& relative, mode_t mode) {
        const std::string path = dir / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::WriteBytes(path, "#!/bin/sh\nexit 0\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    // The mode of a new folder is 0777 less the umask, so the umask decides whether the discovery
    // will accept it.
    void Folder(const std::string& relative) {
        std::filesystem::create_directories(dir / relative);
    }
    // The target is stored as written and need not exist. A relative one counts from the folder
    // holding the link: "tools" for apps/linked means apps/tools.
    void Link(const std::string& relative, const std::string& target) {
        std::filesystem::create_symlink(target, dir / relative);
    }
    // Ends with a slash, because the found paths are this text with the rest appended.
    [[nodiscard]] std::string Root() const { return dir.path().string() + "/"; }
    // Runs in the test process as whoever runs the tests. The order is that of the directory
    // listing, so callers compare without order.
    [[nodiscard]] std::vector<std::string> Discover() const {
        std::vector<std::string> list;
        FindExecutables(Root(), TextRules::Posix(), test::Files(),
                        LinuxDirectoryEnumerator(test::Files()), UserFacts::OfThisProcess(), list);
        return list;
    }

    // Stands before dir because members are built in the order they are declared: the temporary
    // folder is to be made with this umask already in force.
    test::ScopedUmask umask_;
    test::TempDir dir{test::LastingTempBase()};
};

// boot is expected twice, through apps and through games, the two level-1 folders that are walked;
// .hidden, sbin and the link linked-apps do not add it a third time. apps/tools/sub/y lies one
// level too deep.
TEST_F(LinuxDiscoveryTest, FindsExecutablesAtTheRightLevels) {
    File("boot", 0755);
    // Without an execute bit a file is no program here, whatever its name; the Windows rows go by
    // the extension instead.
    File("notes", 0644);
    File("apps/edit", 0755);
    File("apps/readme", 0644);
    // A leading dot does what the hidden attribute does on Windows, for files and for folders at
    // both levels.
    File("apps/.secret", 0755);
    File("apps/tools/x", 0755);
    File("apps/tools/data", 0644);
    File("apps/tools/sub/y", 0755);
    File("apps/.cache/z", 0755);
    File(".hidden/w", 0755);
    File(".hidden/tools/w", 0755);
    // Folders named sbin are passed over at level 1 and level 2, although their files are as
    // executable as the others.
    File("apps/sbin/halt", 0755);
    File("sbin/reboot", 0755);
    File("sbin/tools/poweroff", 0755);
    // Empty, but still a level-1 folder, so its ".." gives games/../boot.
    Folder("games");
    Link("apps/linked", "tools");     // a link to a folder is never followed
    Link("linked-apps", "apps");      // nor at level 1
    Link("apps/run-boot", "../boot"); // a link to an executable is
    Link("apps/dangling", "missing"); // a dangling link is no file
    // Has execute bits like a program but is no regular file, so it must stay out.
    ASSERT_EQ(::mkfifo((dir / "apps/fifo").c_str(), 0755), 0);
    // A folder normally has execute bits too, so testing the mode alone would take this one for a
    // program.
    Folder("apps/folder.d");

    const std::string r = Root();
    EXPECT_THAT(Discover(),
                UnorderedElementsAreArray({r + "apps/edit", r + "apps/run-boot", r + "apps/../boot",
                                           r + "apps/tools/x", r + "games/../boot"}));
}

// A path belongs in the list only if the settings file gives it back unchanged. That rules out
// line breaks, a blank at the end and more than kMaxPathBytes; a blank inside a name does no harm.
TEST_F(LinuxDiscoveryTest, LeavesOutNamesTheSettingsFileCannotHold) {
    File("apps/line\nbreak", 0755);
    File("apps/carriage\rreturn", 0755);
    // Differs from the next name by the final blank alone. Both exist, and only the one without
    // the blank may be found.
    File("apps/trailing blank ", 0755);
    File("apps/trailing blank", 0755);
    File("apps/inner blank", 0755);
    // The break is in the folder's name, so it spoils every path below it even though the file's
    // own name is plain.
    File("bad\nfolder/x/y", 0755);
    // Paths of 255 and 256 bytes; a blank where the longer one would be cut.
    const std::size_t fits = kMaxPathBytes - Root().size() - std::string("apps/").size();
    // A single name may have at most 255 bytes on common Linux file systems, and the longer name
    // below has fits + 1. The check also catches a root so long that the unsigned subtraction
    // wrapped round to a huge number.
    ASSERT_LT(fits, 250U);
    // Exactly kMaxPathBytes with the root in front: a root of 60 bytes leaves 255 - 60 - 5 = 190
    // for the name. This is the longest path that may be kept.
    const std::string longest = "apps/" + std::string(fits, 'x');
    File(longest, 0755);
    // fits - 1 letters, a blank and the z make one byte more than fits. Cutting the path to the
    // limit would drop just the z and leave the blank at the end.
    File("apps/" + std::string(fits - 1, 'y') + " z", 0755);
    EXPECT_THAT(Discover(),
                UnorderedElementsAreArray({Root() + "apps/trailing blank",
                                           Root() + "apps/inner blank", Root() + longest}));

    // Why: stored, the name with the blank would come back as its neighbour,
    // which would then be started in its place; a line break makes the whole
    // first-run write fail, so no list would ever be stored.
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    // The write accepts the trailing blank without complaint; it is the read that trims it. So
    // only the discovery can keep such a name from turning into another one.
    settings.WriteIni({Root() + "apps/trailing blank "});
    EXPECT_EQ(settings.Open().ReadEntry(0), Root() + "apps/trailing blank");
    EXPECT_THROW(settings.WriteIni({Root() + "apps/line\nbreak"}), Error);
}

// None of these names may end the walk with an error or keep it from ending; the ordinary files
// beside them are still found.
TEST_F(LinuxDiscoveryTest, SurvivesLoopsSocketsAndUndecodableNames) {
    File("apps/edit", 0755);
    File("apps/\xFF\xFE-latin1-\xE9", 0755); // no UTF-8: kept byte for byte
    // Resolving this link, or ping and pong below, never reaches a file; the system gives up with
    // an error, and the name counts as no program.
    Link("apps/self", "self");
    Link("ping", "pong");
    Link("pong", "ping");
    // Leads from apps back to the root. Following it would walk the tree again under longer and
    // longer paths.
    Link("apps/up", "..");
    ASSERT_EQ(::mkfifo((dir / "apps/fifo").c_str(), 0755), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "apps/socket";
    // sun_path is a small fixed array, and the copy below does not check its size. Strictly less
    // leaves room for a closing zero byte, which the zeroed structure supplies.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // bind is what creates the name in the file system, so the socket is there to be met by the
    // discovery.
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(socketPath.c_str(), 0777);

    const auto found = Discover();
    ::close(sock);
    EXPECT_THAT(found, UnorderedElementsAreArray(
                           {Root() + "apps/edit", Root() + "apps/\xFF\xFE-latin1-\xE9"}));
}

// One closed folder at each level: both are passed over, and apps/edit is still found.
TEST_F(LinuxDiscoveryTest, SkipsAFolderItCannotOpen) {
    File("apps/edit", 0755);
    File("apps/locked/x", 0755);
    File("locked/y", 0755);
    File("locked/tools/z", 0755);
    // The modes are cleared only once the files are there; an ordinary user could not create
    // anything in a folder with mode 0.
    ASSERT_EQ(::chmod((dir / "apps/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    const std::string r = Root();
    // The block runs in a child process, so rights given up there are still held by the test
    // process afterwards. Exit status 0 means the right list, 1 another list, 2 that the rights
    // could not be given up.
    EXPECT_EXIT(
        {
            // Root reads every folder whatever its mode: give up that override
            // (staying root, so every parent folder can still be entered).
            if (::geteuid() == 0 && !test::DropFileOverrides()) {
                // _Exit runs no destructors or exit handlers in the child, so clearing up the
                // temporary tree is left to the parent.
                std::_Exit(2);
            }
            const auto list = Discover();
            std::_Exit(list == std::vector<std::string>{r + "apps/edit"} ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The same questions on a real tree, asked by the real enumerator in a child
// process: as root without its file-permission overrides, and as an ordinary
// user. Owners are given relative to whoever asks.
using test::Asker;
using test::RealItem;
using test::RealTree;
using test::Who;
using Kind = test::ItemKind;

// A row for a real tree. Because owners are relative to the asker, the same row serves for root
// and for an ordinary user.
struct RealCase {
    const char* name;
    // A bare path is a file of the asker's with a mode that passes. After the mode come the owner,
    // the link's target and the group. A target that begins with a slash, like /data/link, counts
    // from the top of this tree, not from the system's root.
    std::vector<RealItem> tree;
    // May be in any order; the test adds the root in front and sorts.
    std::vector<std::string> expected; // below the root of the walk
    // Set when folders above the starting point are in question. With open/root the walk starts
    // below a folder of mode 0777, and although everything from there down is the asker's own,
    // nothing is kept.
    std::string walkRoot = {};         // below the tree's root; the tree's root itself when empty
};

void PrintTo(const RealCase& c, std::ostream* os) {
    *os << c.name;
}

// Discovers below root as the asker in a child process; exits 0 when it finds
// exactly expected (sorted).
void ExpectDiscovery(Asker asker, const std::string& root,
                     const std::vector<std::string>& expected) {
    // Becoming the asker in the child leaves the test process as root, which it must be to hand
    // out owners for the next row. The lists are compared with ==, so a missing, extra or repeated
    // path fails, and so would an unsorted expected.
    EXPECT_EXIT(
        {
            if (!test::BecomeAsker(asker)) {
                // A status of its own, so a failed change of user is not mistaken for a wrong
                // list.
                std::_Exit(2);
            }
            std::vector<std::string> list;
            FindExecutables(root, TextRules::Posix(), test::Files(),
                            LinuxDirectoryEnumerator(test::Files()), UserFacts::OfThisProcess(),
                            list);
            std::sort(list.begin(), list.end());
            if (list != expected) {
                // Goes to the child's error output, which googletest shows when the exit status is
                // wrong. The pattern below is empty and so matches whatever is printed.
                for (const std::string& path : list) {
                    std::cerr << "found " << path.substr(root.size()) << "\n";
                }
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Each test is one row tried by one asker.
class LinuxPlantedFileTest : public testing::TestWithParam<std::tuple<RealCase, Asker>> {};

// Beyond the rules tried in memory, the rows cover folders passed over by name at either level,
// such as etc, boot, lib and libexec. The whole name has to match: libs, library and etc.d are
// walked as usual, and opt/lib is kept because it is a link to a program, not a folder.
TEST_P(LinuxPlantedFileTest, CollectsOnlyWhatNobodyElseCanHavePlanted) {
    // Comes before the tree is made, since only root can give files away.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    const auto& [c, asker] = GetParam();
    const RealTree tree(asker, test::LastingTempBase());
    // An asker who cannot enter the tree would find nothing, and the rows that expect nothing
    // would then pass without testing a rule.
    if (!tree.ReachableAndLasting()) {
        GTEST_SKIP() << "this system keeps the asking user out of " << tree.Dir().path()
                     << " or lets others change the way there or add to it";
    }
    // A fatal failure in Build ends only Build. This macro ends the test as well, so no half-built
    // tree is walked.
    ASSERT_NO_FATAL_FAILURE(tree.Build(c.tree));
    // An empty walkRoot gives the tree's folder and one slash; "open/root" gives that plus
    // "open/root/". The slash at the end is needed because the expected paths are appended
    // directly.
    const std::string root =
        tree.Dir().path().string() + "/" + (c.walkRoot.empty() ? "" : c.walkRoot + "/");
    std::vector<std::string> expected;
    for (const std::string& path : c.expected) {
        expected.push_back(root + path);
    }
    // Rows are written in the order that reads best, with usr before opt for example, while the
    // child compares against its own sorted list.
    std::sort(expected.begin(), expected.end());
    ExpectDiscovery(asker, root, expected);
}

// Link targets sit three levels down, where a discovery never looks.
const std::vector<RealCase> kRealCases{
    {"fileOfAnotherUser",
     {{"apps/mine"},
      {"apps/roots", Kind::File, 0755, Who::Root},
      {"apps/theirs", Kind::File, 0755, Who::Other}},
     {"apps/mine", "apps/roots"}},
    {"fileOthersMayWrite",
     {{"apps/group", Kind::File, 0775, Who::Me, {}, Who::Other},
      {"apps/world", Kind::File, 0757, Who::Root},
      {"apps/owner", Kind::File, 0700}},
     {"apps/owner"}},
    // Nothing through a folder others may add to, sticky or not: a name
    // freed there (a reboot empties /tmp) could be theirs at a later start.
    {"folderOthersMayAddTo",
     {{"pub/roots", Kind::File, 0755, Who::Root},
      {"pub/mine"},
      {"pub", Kind::Folder, 0777, Who::Root},
      {"shared/mine"},
      {"shared", Kind::Folder, 0775, Who::Me, {}, Who::Other},
      {"tmp/roots", Kind::File, 0755, Who::Root},
      {"tmp/mine"},
      {"tmp/theirs", Kind::File, 0755, Who::Other},
      {"tmp/game/roots", Kind::File, 0755, Who::Root},
      {"tmp/game", Kind::Folder, 0755, Who::Other},
      {"tmp", Kind::Folder, 01777, Who::Root},
      {"home/bob/roots", Kind::File, 0755, Who::Root},
      {"home/bob", Kind::Folder, 01755, Who::Other},
      {"mine/tool"},
      {"mine", Kind::Folder, 01755}},
     {"mine/tool"}},
    {"linkFollowsTheRulesOfItsTarget",
     {{"data/x/y/good", Kind::File, 0755, Who::Root},
      {"data/x/y/theirs", Kind::File, 0755, Who::Other},
      {"data/x/y/group", Kind::File, 0775, Who::Root, {}, Who::Other},
      {"data/x/pub/good", Kind::File, 0755, Who::Root},
      {"data/x/pub", Kind::Folder, 0777, Who::Root},
      {"apps/good", Kind::Link, 0, Who::Me, "../data/x/y/good"},
      {"apps/theirs", Kind::Link, 0, Who::Me, "../data/x/y/theirs"},
      {"apps/group", Kind::Link, 0, Who::Me, "../data/x/y/group"},
      {"apps/in-pub", Kind::Link, 0, Who::Me, "../data/x/pub/good"},
      {"apps/chain", Kind::Link, 0, Who::Me, "good"},
      {"apps/chain-pub", Kind::Link, 0, Who::Me, "in-pub"},
      {"apps/through-pub", Kind::Link, 0, Who::Me, "../data/x/pub/../y/good"}},
     {"apps/good", "apps/chain", "apps/through-pub"}},
    {"linkInAFolderOthersMayWrite",
     {{"data/x/y/good", Kind::File, 0755, Who::Root},
      {"pub/good", Kind::Link, 0, Who::Me, "../data/x/y/good"},
      {"pub", Kind::Folder, 0777, Who::Root},
      {"tmp/good", Kind::Link, 0, Who::Me, "../data/x/y/good"},
      {"tmp/theirs", Kind::Link, 0, Who::Other, "../data/x/y/good"},
      {"tmp", Kind::Folder, 01777, Who::Root},
      {"apps/theirs", Kind::Link, 0, Who::Other, "../data/x/y/good"}},
     {"apps/theirs"}},
    // Anyone may rename pub/sub and put a tool of their own in its place.
    {"openFolderTwoLevelsUp",
     {{"pub/sub/tool", Kind::File, 0755, Who::Root},
      {"pub/sub", Kind::Folder, 0755, Who::Root},
      {"pub", Kind::Folder, 0777, Who::Root},
      {"tmp/mine/tool", Kind::File, 0755, Who::Root},
      {"tmp/roots/tool", Kind::File, 0755, Who::Root},
      {"tmp/roots", Kind::Folder, 0755, Who::Root},
      {"tmp/theirs/tool", Kind::File, 0755, Who::Root},
      {"tmp/theirs", Kind::Folder, 0755, Who::Other},
      {"tmp", Kind::Folder, 01777, Who::Root}},
     {}},
    // Its owner can swap tools for a folder of their own.
    {"folderOfAnotherUserTwoLevelsUp",
     {{"srv/tools/tool", Kind::File, 0755, Who::Root},
      {"srv/tools", Kind::Folder, 0755, Who::Root},
      {"srv", Kind::Folder, 0755, Who::Other},
      {"opt/tools/tool", Kind::File, 0755, Who::Root},
      {"opt/tools", Kind::Folder, 0755, Who::Root},
      {"opt", Kind::Folder, 0755, Who::Root}},
     {"opt/tools/tool"}},
    // apps/x -> /pub/link -> /data/x/y/good: the owner of the middle link, or
    // anyone at all in an open folder, can repoint it.
    {"linkChainThroughAnOpenFolder",
     {{"data/x/y/good", Kind::File, 0755, Who::Root},
      {"data/link", Kind::Link, 0, Who::Root, "x/y/good"},
      {"pub/link", Kind::Link, 0, Who::Other, "/data/x/y/good"},
      {"pub/mine", Kind::Link, 0, Who::Me, "/data/x/y/good"},
      {"pub", Kind::Folder, 0777, Who::Root},
      {"tmp/link", Kind::Link, 0, Who::Me, "/data/x/y/good"},
      {"tmp/theirs", Kind::Link, 0, Who::Other, "/data/x/y/good"},
      {"tmp", Kind::Folder, 01777, Who::Root},
      {"apps/x", Kind::Link, 0, Who::Me, "/pub/link"},
      {"apps/mine-in-pub", Kind::Link, 0, Who::Me, "../pub/mine"},
      {"apps/via-sticky", Kind::Link, 0, Who::Me, "/tmp/link"},
      {"apps/via-theirs", Kind::Link, 0, Who::Me, "../tmp/theirs"},
      {"apps/all-trusted", Kind::Link, 0, Who::Me, "/data/link"}},
     {"apps/all-trusted", "data/link"}},
    // Everything below a root whose parent others may write is theirs to swap.
    {"openFolderAboveTheRoot",
     {{"open/root/apps/tool"}, {"open", Kind::Folder, 0777, Who::Root}},
     {},
     "open/root"},
    {"stickyFolderAboveTheRoot",
     {{"sticky/root/apps/tool"}, {"sticky", Kind::Folder, 01777, Who::Root}},
     {},
     "sticky/root"},
    {"stickyFolderAboveAnotherUsersRoot",
     {{"sticky/theirs/apps/tool", Kind::File, 0755, Who::Root},
      {"sticky/theirs", Kind::Folder, 0755, Who::Other},
      {"sticky", Kind::Folder, 01777, Who::Root}},
     {},
     "sticky/theirs"},
    {"systemFoldersAtEitherLevel",
     {{"etc/cron.daily/job", Kind::File, 0755, Who::Root},
      {"etc/hook", Kind::File, 0755, Who::Root},
      {"boot/x", Kind::File, 0755, Who::Root},
      {"lib/x"},
      {"lib/sub/x"},
      {"lib32/x"},
      {"lib64/x"},
      {"libx32/x"},
      {"libexec/x"},
      {"usr/lib/helper"},
      {"usr/libexec/helper"},
      {"usr/etc/hook"},
      {"usr/boot/x"},
      {"usr/lib64/x"},
      {"usr/bin/tool"},
      {"usr/libs/tool"},
      {"usr/library/tool"},
      {"opt/etc.d/tool"},
      {"opt/lib", Kind::Link, 0, Who::Me, "../usr/bin/tool"}},
     {"usr/bin/tool", "usr/libs/tool", "usr/library/tool", "opt/etc.d/tool", "opt/lib"}},
};

// For the asker that is root, files of Who::Me and Who::Root have the same owner, so telling the
// user from root is left to the runs as Asker::Nobody.
INSTANTIATE_TEST_SUITE_P(Table, LinuxPlantedFileTest,
                         testing::Combine(testing::ValuesIn(kRealCases),
                                          testing::Values(Asker::RootWithoutOverrides,
                                                          Asker::Nobody)),
                         test::CaseAndAskerName());

// Group write by the asker's own private group is the asker's own write. Only
// root can give files to a private group of the asker's, and on Debian root
// has one (the group root, with nobody else in it).
TEST(LinuxPrivateGroupTest, GroupWriteByTheUsersPrivateGroupIsTheUsersOwn) {
    // Handing a file to another user's group needs root, and the walk below is made as root too.
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to groups";
    }
    // Taken from PathTrust instead of being assumed to be group 0, because whether a group is
    // private depends on the accounts of the system.
    const std::optional<gid_t> group = PathTrust(UserFacts::OfThisProcess()).PrivateGroup();
    if (!group) {
        GTEST_SKIP() << "root has no private group on this system";
    }
    // Only the root asker is tried: the private group asked for above is this process's own, not
    // that of an ordinary user.
    const RealTree tree(Asker::RootWithoutOverrides, test::LastingTempBase());
    if (!tree.ReachableAndLasting()) {
        GTEST_SKIP() << "this system lets others change the way to " << tree.Dir().path()
                     << " or add to it";
    }
    // apps/shared has the same owner and mode as apps/own and differs only in its group, so it
    // shows that the group makes the difference.
    ASSERT_NO_FATAL_FAILURE(
        tree.Build({{"apps/own", Kind::File, 0775, Who::Root},
                    {"apps/shared", Kind::File, 0775, Who::Root, {}, Who::Other},
                    {"team/tool", Kind::File, 0755, Who::Root},
                    {"team", Kind::Folder, 0775, Who::Root}}));
    // The owner stays 0 and the group write bit stays set; only the group changes. team is the
    // folder on the way to its tool, so the rule is tried on a folder as well as on a file.
    for (const char* path : {"apps/own", "team"}) {
        ASSERT_EQ(::chown((tree.Dir() / path).c_str(), 0, *group), 0);
    }
    const std::string root = tree.Dir().path().string() + "/";
    // Written in sorted order, as the comparison needs. apps/shared must be missing.
    ExpectDiscovery(Asker::RootWithoutOverrides, root, {root + "apps/own", root + "team/tool"});
}

} // namespace
} // namespace zolt
