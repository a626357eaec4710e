#include "launchlist/start/DesktopEntries.hpp"

#include "platform/LinuxDirectoryEnumerator.hpp"
#include "support/RealTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

// Two applications folders (home first, then system), a bin folder for PATH,
// and the program the entries are about.
class EntryTree {
public:
    EntryTree() : dir(test::LastingTempBase()) {
        for (const char* folder : {"home/applications", "system/applications", "bin", "other"}) {
            std::filesystem::create_directories(dir / folder);
        }
        for (const std::string& file : {program, other}) {
            test::WriteBytes(file, "#!/bin/sh\n");
            ::chmod(file.c_str(), 0755);
        }
    }

    void Entry(const std::string& relative, const std::string& text) const {
        const std::filesystem::path file = dir / relative;
        std::filesystem::create_directories(file.parent_path());
        test::WriteBytes(file.string(), text);
    }

    [[nodiscard]] std::optional<TerminalKey> Find(const std::string& which,
                                                  std::optional<std::string> path = {}) const {
        return Find(which, {dir / "home/applications", dir / "system/applications"},
                    path ? path : std::optional<std::string>(dir / "bin"));
    }
    [[nodiscard]] std::optional<TerminalKey> Find(const std::string& which,
                                                  std::vector<std::string> folders,
                                                  std::optional<std::string> path) const {
        FollowAll follow;
        const Arrival program = test::Files().Look(which, follow);
        const LinuxDirectoryEnumerator listing(test::Files());
        return DesktopEntrySearch(std::move(folders), std::move(path), test::Files(), listing,
                                  UserFacts::OfThisProcess())
            .Find(which, program);
    }

    test::TempDir dir;
    std::string program = dir / "bin/tool";
    std::string other = dir / "other/tool"; // same name, another file
};

std::string Desktop(const std::string& exec, const std::string& more = "Terminal=true\n") {
    return "[Desktop Entry]\nType=Application\nName=Tool\nExec=" + exec + "\n" + more;
}

TEST(DesktopEntriesTest, AnEntryNamesTheProgramByPathOrByNameOnPath) {
    struct Case {
        const char* name;
        const char* file;
        std::string (*text)(const EntryTree& tree);
        std::optional<TerminalKey> expected;
    };
    const std::vector<Case> cases{
        {"absolutePath", "system/applications/a.desktop",
         [](const EntryTree& t) { return Desktop(t.program + " %F"); }, TerminalKey::True},
        {"bareNameOnPath", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool %U"); }, TerminalKey::True},
        {"quotedPath", "system/applications/a.desktop",
         [](const EntryTree& t) { return Desktop("\"" + t.program + "\" %u"); }, TerminalKey::True},
        {"terminalFalse", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool", "Terminal=false\n"); }, TerminalKey::False},
        {"noTerminalKey", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool", ""); }, TerminalKey::False},
        {"spacesAroundEquals", "system/applications/a.desktop",
         [](const EntryTree&) {
             return std::string("[Desktop Entry]\nExec = tool\nTerminal = true\n");
         },
         TerminalKey::True},
        {"crlfLines", "system/applications/a.desktop",
         [](const EntryTree&) {
             return std::string("[Desktop Entry]\r\nExec=tool\r\nTerminal=true\r\n");
         },
         TerminalKey::True},
        {"inSubfolder", "system/applications/vendor/a.desktop",
         [](const EntryTree&) { return Desktop("tool"); }, TerminalKey::True},
        {"sameNameElsewhere", "system/applications/a.desktop",
         [](const EntryTree& t) { return Desktop(t.other); }, std::nullopt},
        {"relativePath", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("bin/tool"); }, std::nullopt},
        {"notAnApplication", "system/applications/a.desktop",
         [](const EntryTree&) {
             return std::string("[Desktop Entry]\nType=Link\nExec=tool\nTerminal=true\n");
         },
         std::nullopt},
        {"hidden", "system/applications/a.desktop",
         [](const EntryTree&) { return Desktop("tool", "Terminal=true\nHidden=true\n"); },
         std::nullopt},
        {"keysOfLaterGroupsIgnored", "system/applications/a.desktop",
         [](const EntryTree& t) {
             return "[Desktop Entry]\nExec=" + t.other +
                    "\n[Desktop Action new]\nExec=tool\nTerminal=true\n";
         },
         std::nullopt},
        {"keysBeforeTheGroupIgnored", "system/applications/a.desktop",
         [](const EntryTree& t) { return "Exec=tool\n[Desktop Entry]\nExec=" + t.other + "\n"; },
         std::nullopt},
        {"otherKeysEndingInExecIgnored", "system/applications/a.desktop",
         [](const EntryTree& t) {
             return "[Desktop Entry]\nTryExec=tool\nExec[de]=tool\n#Exec=tool\n Exec =" + t.other +
                    "\nTerminal=true\n";
         },
         std::nullopt},
        {"notDesktopSuffix", "system/applications/a.txt",
         [](const EntryTree&) { return Desktop("tool"); }, std::nullopt},
    };
    for (const Case& c : cases) {
        EntryTree tree;
        tree.Entry(c.file, c.text(tree));
        EXPECT_EQ(tree.Find(tree.program), c.expected) << c.name;
    }
}

TEST(DesktopEntriesTest, EarlierFoldersWinAndHideEntriesOfTheSameId) {
    {
        EntryTree t;
        t.Entry("home/applications/a.desktop", Desktop("tool", "Terminal=false\n"));
        t.Entry("system/applications/b.desktop", Desktop("tool", "Terminal=true\n"));
        EXPECT_EQ(t.Find(t.program), TerminalKey::False);
    }
    {
        // The home folder's a.desktop, about another program, hides the
        // system's a.desktop; vendor/b.desktop and vendor-b.desktop share an ID.
        EntryTree t;
        t.Entry("home/applications/a.desktop", Desktop("/bin/sh"));
        t.Entry("system/applications/a.desktop", Desktop("tool"));
        t.Entry("home/applications/vendor-b.desktop", Desktop("tool", "Hidden=true\n"));
        t.Entry("system/applications/vendor/b.desktop", Desktop("tool"));
        EXPECT_EQ(t.Find(t.program), std::nullopt);
    }
}

// Links back to a folder already on the way make every walk through them the
// same folder again: sixteen links to "." beside links to the folder above
// would cost 16^8 listings if each way were walked. Each real folder is
// walked once, and what lies past the loops is still found.
TEST(DesktopEntriesTest, LinkLoopsAreWalkedOnce) {
    EntryTree t;
    const std::string apps = t.dir / "home/applications";
    for (int i = 0; i < 16; ++i) {
        std::filesystem::create_symlink(".", apps + "/self" + std::to_string(i));
        std::filesystem::create_symlink("..", apps + "/up" + std::to_string(i));
    }
    std::filesystem::create_directories(apps + "/zz-vendor");
    std::filesystem::create_symlink("..", apps + "/zz-vendor/back");
    EXPECT_EQ(t.Find(t.program), std::nullopt);
    t.Entry("home/applications/zz-vendor/a.desktop", Desktop("tool", "Terminal=false\n"));
    EXPECT_EQ(t.Find(t.program), TerminalKey::False);
}

// An Exec's bare name is looked up in PATH's absolute folders alone: an empty
// or relative entry would find it in whatever folder Zolt was started from.
TEST(DesktopEntriesTest, AnExecIsNeverFoundInTheWorkingFolder) {
    EntryTree t;
    t.Entry("system/applications/a.desktop", Desktop("tool"));
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(t.dir / "bin");
    const std::vector<std::string> folders{t.dir / "system/applications"};
    std::vector<std::optional<TerminalKey>> found;
    for (const char* path : {"", ".", ":", "bin"}) {
        found.push_back(t.Find(t.program, folders, path));
    }
    std::filesystem::current_path(t.dir.path());
    found.push_back(t.Find(t.program, folders, "bin"));
    std::filesystem::current_path(oldCwd);
    for (const auto& key : found) {
        EXPECT_EQ(key, std::nullopt);
    }
    std::string withEmptyEntry = t.dir / "bin";
    withEmptyEntry.insert(withEmptyEntry.begin(), ':');
    EXPECT_EQ(t.Find(t.program, folders, withEmptyEntry), TerminalKey::True);
}

TEST(DesktopEntriesTest, AnEntryMayNameTheFileALinkLeadsTo) {
    EntryTree t;
    const std::string link = t.dir / "bin/tool-alias";
    ASSERT_EQ(::symlink(t.program.c_str(), link.c_str()), 0);
    t.Entry("system/applications/a.desktop", Desktop(t.program));
    EXPECT_EQ(t.Find(link), TerminalKey::True);
    EXPECT_EQ(t.Find(t.dir / "bin/missing"), std::nullopt);
}

// What a search costs grows with what the files hold, not with its square:
// one entry of 1 MiB in one line, under many names, is read and parsed once.
// A bound, not a timing: the old key search took minutes here.
TEST(DesktopEntriesTest, AHugeOneLineEntryCostsOnePass) {
    EntryTree t;
    // A line of one key's name over and over, then that key: the old search
    // looked back to the line's start at every match.
    std::string huge = "[Desktop Entry]\nName=";
    while (huge.size() < (std::size_t{1} << 20)) {
        huge += "Exec";
    }
    huge += "\nExec=another-program\nTerminal=true\n";
    t.Entry("system/applications/huge.desktop", huge);
    for (int i = 0; i < 16; ++i) {
        std::filesystem::create_hard_link(
            t.dir / "system/applications/huge.desktop",
            t.dir / ("system/applications/huge" + std::to_string(i) + ".desktop"));
    }
    auto search = std::async(std::launch::async, [&t] { return t.Find(t.program); });
    ASSERT_EQ(search.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the search did not end within a minute";
    EXPECT_EQ(search.get(), std::nullopt);
}

} // namespace
} // namespace zolt
