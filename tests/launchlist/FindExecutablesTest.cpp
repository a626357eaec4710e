/*
 * Checks which programs a two-level search below a root finds, first on in-memory Windows trees
 * and then on real files under Linux. The Windows table fills a MemoryDirectoryEnumerator, runs
 * FindExecutables on it and compares the list in order, duplicates included. The Linux fixture
 * builds files, links and folders below a temporary folder and passes that folder as the root;
 * order is not compared there, since a file system promises none. The test with locked folders
 * searches in a child process, where root first gives up its file overrides.
 */
#include "FindExecutables.hpp"

#include "Error.hpp"
#include "LinuxDirectoryEnumerator.hpp"
#include "MemoryDirectoryEnumerator.hpp"
#include "SettingsFile.hpp"
#include "TempDir.hpp"
#include "TestNames.hpp"

#include <array>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace zolt {
namespace {

using testing::ElementsAreArray;
using testing::UnorderedElementsAreArray;

struct TreeItem {
    std::string path; // a folder ends with "\"
    std::uint32_t attributes = 0;
};

// 309 characters: 3 for the drive, two folders of 101 with their backslashes, and 104 for the
// file. That is well past the 255 bytes of a Windows path, yet only two folders deep, so the
// search must reach it.
const std::string kLongPath = "C:\\" + std::string(100, 'A') + "\\" + std::string(100, 'B') + "\\" +
                              std::string(100, 'C') + ".EXE";

struct WindowsCase {
    const char* name;
    const char* windowsDirectory;
    std::vector<TreeItem> tree;
    // In the order of discovery, without the "KEPT" entry that the test puts in front.
    std::vector<std::string> expected;
};

void PrintTo(const WindowsCase& c, std::ostream* os) {
    *os << c.name;
}

class WindowsDiscoveryTest : public testing::TestWithParam<WindowsCase> {};

TEST_P(WindowsDiscoveryTest, FindsTwoLevelsBelowTheRoot) {
    const WindowsCase& c = GetParam();
    test::MemoryDirectoryEnumerator tree;
    for (const TreeItem& item : c.tree) {
        tree.Add(item.path, item.attributes);
    }
    // The entry already in the list shows that FindExecutables appends and neither clears nor
    // reorders what the caller had.
    std::vector<std::string> list{"KEPT"};
    FindExecutables(WindowsRoot(c.windowsDirectory), TextRules::Windows932(), tree, list);

    std::vector<std::string> expected{"KEPT"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_THAT(list, ElementsAreArray(expected));
    // Without this check the next one would also pass for a search that opened nothing, as 0
    // equals 0.
    EXPECT_GT(tree.Opened(), 0);
    EXPECT_EQ(tree.Closed(), tree.Opened());
}

// A file in the root is reached through the ".." of a level-one folder, so BOOT.EXE is expected
// once for APPS and once for GAMES, under two different paths. Within APPS its own files come
// first, then those of "..", then those of TOOLS. A hidden or system folder takes everything below
// it out of the result, although the files inside carry no such attribute; read-only and archive
// hide nothing.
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
        WindowsCase{"longEntriesNotCut", "C:\\WINDOWS", {{kLongPath}}, {kLongPath}},
        WindowsCase{"emptyDrive", "C:\\WINDOWS", {{"C:\\WINDOWS\\"}}, {}}),
    test::CaseName{});

// The drive letter keeps its case: "d:\win" gives "d:\", not "D:\".
TEST(WindowsRootTest, FirstLetterOfTheWindowsDirectory) {
    EXPECT_EQ(WindowsRoot("C:\\WINDOWS"), "C:\\");
    EXPECT_EQ(WindowsRoot("d:\\win"), "d:\\");
}

// Takes away the capabilities that let root read and enter any folder.
bool DropFileOverrides() {
    // Version 3 splits the 64 capability bits over two 32-bit structs, so the kernel fills two
    // elements and a single one would be overrun. The 0 stands for the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) {
        return false;
    }
    for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        // CAP_DAC_OVERRIDE is 1 and CAP_DAC_READ_SEARCH is 2, so this clears bits 1 and 2 of word
        // 0. File access is checked against the effective set, so the other sets can stay as they
        // are.
        data[cap / 32].effective &= ~(1U << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

// A real tree under a temporary folder that plays the root.
class LinuxDiscoveryTest : public testing::Test {
protected:
    // Missing parent folders are made on the way. The chmod sets the exact mode whatever the
    // umask, so 0755 really carries the execute bits a test relies on.
    void File(const std::string& relative, mode_t mode) {
        const std::string path = dir / relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        test::WriteBytes(path, "#!/bin/sh\nexit 0\n");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    }
    void Folder(const std::string& relative) {
        std::filesystem::create_directories(dir / relative);
    }
    // The target is stored as given and resolved from the folder the link lies in: "../boot" in
    // apps means boot in the root. The link's own folder must exist already.
    void Link(const std::string& relative, const std::string& target) {
        std::filesystem::create_symlink(target, dir / relative);
    }
    [[nodiscard]] std::string Root() const { return dir.path().string() + "/"; }
    [[nodiscard]] std::vector<std::string> Discover() const {
        std::vector<std::string> list;
        FindExecutables(Root(), TextRules::Posix(), LinuxDirectoryEnumerator(Root()), list);
        return list;
    }

    test::TempDir dir;
};

// boot is expected through the ".." of apps and of games, and once more through the link
// apps/run-boot. The programs in sbin are executable too, yet none is expected, whether sbin
// stands at level one or two, and neither sbin nor linked-apps adds another path to boot.
// apps/tools/sub/y lies one level too deep.
TEST_F(LinuxDiscoveryTest, FindsExecutablesAtTheRightLevels) {
    File("boot", 0755);
    File("notes", 0644);
    File("apps/edit", 0755);
    File("apps/readme", 0644);
    File("apps/.secret", 0755);
    File("apps/tools/x", 0755);
    File("apps/tools/data", 0644);
    File("apps/tools/sub/y", 0755);
    File("apps/.cache/z", 0755);
    File(".hidden/w", 0755);
    File(".hidden/tools/w", 0755);
    File("apps/sbin/halt", 0755);
    File("sbin/reboot", 0755);
    File("sbin/tools/poweroff", 0755);
    Folder("games");
    Link("apps/linked", "tools");     // a link to a folder is never followed
    Link("linked-apps", "apps");      // nor at level 1
    Link("apps/run-boot", "../boot"); // a link to an executable is
    Link("apps/dangling", "missing"); // a dangling link is no file
    ASSERT_EQ(::mkfifo((dir / "apps/fifo").c_str(), 0755), 0);
    Folder("apps/folder.d");

    const std::string r = Root();
    EXPECT_THAT(Discover(),
                UnorderedElementsAreArray({r + "apps/edit", r + "apps/run-boot", r + "apps/../boot",
                                           r + "apps/tools/x", r + "games/../boot"}));
}

TEST_F(LinuxDiscoveryTest, LeavesOutNamesTheSettingsFileCannotHold) {
    File("apps/line\nbreak", 0755);
    File("apps/carriage\rreturn", 0755);
    File("apps/trailing blank ", 0755);
    File("apps/trailing blank", 0755);
    File("apps/inner blank", 0755);
    // A line break in a folder name spoils the path of a file below it, even if the file's own
    // name is plain.
    File("bad\nfolder/x/y", 0755);
    EXPECT_THAT(Discover(), UnorderedElementsAreArray(
                                {Root() + "apps/trailing blank", Root() + "apps/inner blank"}));

    // Why: stored, the name with the blank would come back as its neighbour,
    // which would then be started in its place; a line break makes the whole
    // first-run write fail, so no list would ever be stored.
    const SettingsFile settings(dir / "zolt.INI");
    settings.WriteIni({Root() + "apps/trailing blank "});
    EXPECT_EQ(settings.ReadEntry(0), Root() + "apps/trailing blank");
    EXPECT_THROW(settings.WriteIni({Root() + "apps/line\nbreak"}), Error);
}

// The links that lead back to themselves cannot be resolved, and apps/up points to a folder, so
// none of them may add an entry or keep the search from ending. The fifo and the socket have
// execute bits but are no regular files.
TEST_F(LinuxDiscoveryTest, SurvivesLoopsSocketsAndUndecodableNames) {
    File("apps/edit", 0755);
    File("apps/\xFF\xFE-latin1-\xE9", 0755); // no UTF-8: kept byte for byte
    Link("apps/self", "self");
    Link("ping", "pong");
    Link("pong", "ping");
    Link("apps/up", "..");
    ASSERT_EQ(::mkfifo((dir / "apps/fifo").c_str(), 0755), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = dir / "apps/socket";
    // sun_path is a small fixed array. Strictly less leaves room for the closing zero, which the
    // zeroed address already holds.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::chmod(socketPath.c_str(), 0777);

    const auto found = Discover();
    ::close(sock);
    EXPECT_THAT(found, UnorderedElementsAreArray(
                           {Root() + "apps/edit", Root() + "apps/\xFF\xFE-latin1-\xE9"}));
}

TEST_F(LinuxDiscoveryTest, SkipsAFolderItCannotOpen) {
    File("apps/edit", 0755);
    File("apps/locked/x", 0755);
    File("locked/y", 0755);
    File("locked/tools/z", 0755);
    // The modes are taken away last, because File could not create anything inside a folder
    // already locked.
    ASSERT_EQ(::chmod((dir / "apps/locked").c_str(), 0), 0);
    ASSERT_EQ(::chmod((dir / "locked").c_str(), 0), 0);
    const std::string r = Root();
    // The overrides are given up in a child process, so the test program itself keeps them. Exit
    // code 2 means they could not be dropped, 1 a wrong list, 0 success. _Exit runs no
    // destructors, so the child does not tear down the fixture that the parent still uses.
    EXPECT_EXIT(
        {
            // Root reads every folder whatever its mode: give up that override
            // (staying root, so every parent folder can still be entered).
            if (::geteuid() == 0 && !DropFileOverrides()) {
                std::_Exit(2);
            }
            const auto list = Discover();
            std::_Exit(list == std::vector<std::string>{r + "apps/edit"} ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace zolt
