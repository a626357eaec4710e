/*
 * Checks how an entry line gets started: through a terminal when the program needs one, or
 * directly. LaunchTree builds a temporary folder with marker programs, fake terminals and its own
 * applications folder, and PATH is pointed there alone, so what the host has installed plays no
 * part. Tests that call Start wait for a file the marker or the fake terminal writes, then compare
 * the recorded arguments. Tests that call Plan compare the chosen file and argv without running
 * them.
 */
#include "platform/TerminalLauncher.hpp"

#include "TempDir.hpp"
#include "TestNames.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zolt {
namespace {

using testing::ElementsAreArray;

// Splits what a recorder wrote: each argument followed by a NUL byte.
std::vector<std::string> Arguments(const std::string& recorded) {
    // Splitting at the terminator keeps blanks, newlines and empty arguments intact: "-e\0a b\0"
    // gives "-e" and "a b". Bytes after the last NUL would be dropped.
    std::vector<std::string> args;
    std::size_t begin = 0;
    for (std::size_t end; (end = recorded.find('\0', begin)) != std::string::npos;
         begin = end + 1) {
        args.push_back(recorded.substr(begin, end - begin));
    }
    return args;
}

// A marker program under a name with a blank, one on PATH, a folder of fake
// terminals that record their arguments byte for byte, and an applications
// folder of the test's own.
class LaunchTree {
public:
    LaunchTree() {
        for (const char* folder : {"dir with blank", "bin", "terminals", "applications", "out"}) {
            std::filesystem::create_directories(dir / folder);
        }
        // The list is written under a temporary name and then renamed, so a test waiting for
        // out/marker never reads half of it. /bin/mv is spelled out because the tree's PATH has no
        // mv.
        const std::string marker =
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
            (dir / "out/marker.tmp") + "'\n/bin/mv '" + (dir / "out/marker.tmp") + "' '" +
            (dir / "out/marker") + "'\n";
        Executable("dir with blank/marker", marker);
        Executable("bin/zolt-marker", marker);
    }

    void Executable(const std::string& name, const std::string& text) const {
        test::WriteBytes(dir / name, text);
        ::chmod((dir / name).c_str(), 0755);
    }
    // A terminal that records its own arguments and starts nothing.
    void FakeTerminal(const std::string& name) const {
        // The fakes share one output file, so a recording shows the arguments but not which
        // terminal ran.
        Executable("terminals/" + name,
                   "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                       (dir / "out/terminal.tmp") + "'\n/bin/mv '" + (dir / "out/terminal.tmp") +
                       "' '" + (dir / "out/terminal") + "'\n");
    }
    // The program is quoted in Exec because its path may hold a blank. A second call replaces the
    // first entry, as the file name is fixed.
    void WindowEntry(const std::string& program) const {
        test::WriteBytes(dir / "applications/w.desktop",
                         "[Desktop Entry]\nExec=\"" + program + "\" %F\nTerminal=false\n");
    }
    // The host's PATH is left out, so a terminal installed on the machine cannot be picked.
    [[nodiscard]] std::string Path() const { return (dir / "terminals") + ":" + (dir / "bin"); }
    // Looks for desktop entries in the tree's folder only, so those of the host cannot change how
    // a program is classified.
    [[nodiscard]] TerminalLauncher Launcher() const {
        return TerminalLauncher(ProgramClassifier(DesktopEntryFinder({dir / "applications"})));
    }

    // Must stay declared before blank, whose initialiser uses it.
    test::TempDir dir;
    std::string blank = dir / "dir with blank/marker";
};

// Starts entry with PATH set to the tree's, as the program would.
void StartWithTreePath(const LaunchTree& tree, const std::string& entry) {
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", tree.Path().c_str(), 1);
    // The launcher is a temporary and is gone after this statement, while the started program may
    // still be running; callers therefore wait for its output file.
    tree.Launcher().Start(entry.c_str());
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST(TerminalLauncherTest, ATerminalProgramArrivesAsSeparateWordsAfterDashE) {
    struct Case {
        const char* name;
        std::string (*entry)(const LaunchTree& tree);
        std::vector<std::string> (*expected)(const LaunchTree& tree);
    };
    const std::vector<Case> cases{
        {"quotedProgramWithBlanksAndQuotes",
         [](const LaunchTree& t) {
             // Double quotes group, so both blanks in "two  words" survive, while single quotes
             // and shell characters are plain text. In \"q the backslash stays and the quote opens
             // a group that runs to the end, which gives \q.
             return "\"" + t.blank + "\" one \"two  words\" 'single' $(x) ;|& \\\"q";
         },
         [](const LaunchTree& t) {
             return std::vector<std::string>{"-e",       t.blank, "one", "two  words",
                                             "'single'", "$(x)",  ";|&", "\\q"};
         }},
        {"wholeEntryWithBlank", [](const LaunchTree& t) { return t.blank; },
         [](const LaunchTree& t) {
             // The path has blanks and no quotes, yet stays one word: the whole entry names an
             // existing file, so it is not split at "dir".
             return std::vector<std::string>{"-e", t.blank};
         }},
        {"programFromPath", [](const LaunchTree&) { return std::string("zolt-marker -x \"a b\""); },
         [](const LaunchTree& t) {
             // The terminal receives the full path found on PATH, not the bare name from the
             // entry.
             return std::vector<std::string>{"-e", t.dir / "bin/zolt-marker", "-x", "a b"};
         }},
    };
    for (const Case& c : cases) {
        // A fresh tree for each case, or the recording of the case before would end the wait at
        // once.
        LaunchTree tree;
        tree.FakeTerminal("x-terminal-emulator");
        StartWithTreePath(tree, c.entry(tree));
        ASSERT_TRUE(test::WaitFor(tree.dir / "out/terminal")) << c.name;
        EXPECT_THAT(Arguments(test::ReadBytes(tree.dir / "out/terminal")),
                    ElementsAreArray(c.expected(tree)))
            << c.name;
        // The fake terminal starts nothing, so a marker file could only come from the launcher
        // running the program itself as well.
        EXPECT_FALSE(std::filesystem::exists(tree.dir / "out/marker")) << c.name;
    }
}

TEST(TerminalLauncherTest, AWindowProgramStartsDirectly) {
    LaunchTree tree;
    tree.FakeTerminal("x-terminal-emulator");
    // The marker is the same script that gets a terminal in the test above; this desktop entry
    // alone makes the difference.
    tree.WindowEntry(tree.blank);
    StartWithTreePath(tree, "\"" + tree.blank + "\" one \"two words\"");
    ASSERT_TRUE(test::WaitFor(tree.dir / "out/marker"));
    EXPECT_THAT(Arguments(test::ReadBytes(tree.dir / "out/marker")),
                ElementsAreArray({"one", "two words"}));
    EXPECT_FALSE(std::filesystem::exists(tree.dir / "out/terminal"));
}

// Which terminal, if any, and in which form; nothing is started.
TEST(TerminalLauncherTest, PlanPicksTheFirstTerminalInstalled) {
    struct Case {
        const char* name;
        std::vector<std::string> terminals;
        std::vector<std::string> argv; // after the program: "" marks where it goes
    };
    // In the first four cases xterm is installed too, so they show a preference and not merely
    // what was found. The first one lists xterm ahead of the winner because the order of
    // installation must not matter.
    const std::vector<Case> cases{
        {"alternativeFirst", {"xterm", "x-terminal-emulator"}, {"x-terminal-emulator", "-e", ""}},
        {"gnomeTerminal", {"gnome-terminal", "xterm"}, {"gnome-terminal", "--", ""}},
        {"konsole", {"konsole", "xterm"}, {"konsole", "-e", ""}},
        {"xfce4Terminal", {"xfce4-terminal", "xterm"}, {"xfce4-terminal", "-x", ""}},
        {"xterm", {"xterm"}, {"xterm", "-e", ""}},
        {"noneInstalled", {}, {"zolt-marker"}},
    };
    for (const Case& c : cases) {
        LaunchTree tree;
        for (const std::string& name : c.terminals) {
            tree.FakeTerminal(name);
        }
        const auto plan = tree.Launcher().Plan("zolt-marker arg", tree.Path().c_str());
        std::vector<std::string> expected;
        for (const std::string& word : c.argv) {
            // For the xterm case, "xterm", "-e", "" becomes "xterm", "-e" and the full path of
            // zolt-marker; "arg" then follows in every case.
            expected.push_back(word.empty() ? tree.dir / "bin/zolt-marker" : word);
        }
        expected.emplace_back("arg");
        EXPECT_EQ(plan.argv, expected) << c.name;
        // file is the full path to run, while argv[0] keeps the short name. With no terminal
        // installed, both belong to the program itself.
        EXPECT_EQ(plan.file, c.terminals.empty() ? tree.dir / "bin/zolt-marker"
                                                 : tree.dir / ("terminals/" + c.argv[0]))
            << c.name;
    }
}

TEST(TerminalLauncherTest, PlanStartsEverythingElseDirectly) {
    LaunchTree tree;
    // A terminal is available throughout, so a direct start below is a decision and not a lack of
    // choice.
    tree.FakeTerminal("x-terminal-emulator");
    const std::string viewer = tree.dir / "bin/viewer";
    // No desktop entry is written in this tree, so the verdict on viewer has to come from the file
    // itself. The copy keeps its permissions and so stays executable.
    std::filesystem::copy_file(ZOLT_WINDOW_PROGRAM, viewer);
    tree.Executable("bin/commands", "echo no interpreter line\n");
    const TerminalLauncher launcher = tree.Launcher();
    const std::string path = tree.Path();

    auto plan = launcher.Plan("viewer --big", path.c_str());
    EXPECT_EQ(plan.file, viewer);
    EXPECT_THAT(plan.argv, ElementsAreArray({"viewer", "--big"}));

    plan = launcher.Plan("commands", path.c_str());
    EXPECT_EQ(plan.file, tree.dir / "bin/commands");
    EXPECT_THAT(plan.argv, ElementsAreArray({"commands"}));

    // An empty file means nothing was found to start.
    plan = launcher.Plan("zolt-no-such-program", path.c_str());
    EXPECT_EQ(plan.file, "");
}

TEST(TerminalLauncherTest, ARelativeEntryReachesTheTerminalAsAnAbsolutePath) {
    LaunchTree tree;
    tree.FakeTerminal("x-terminal-emulator");
    const auto oldCwd = std::filesystem::current_path();
    // "marker" is not in the tree's PATH folders, so it can only be found through the working
    // directory.
    std::filesystem::current_path(tree.dir / "dir with blank");
    const auto plan = tree.Launcher().Plan("marker", tree.Path().c_str());
    // The working directory belongs to the whole process, so it is restored before anything else
    // happens.
    std::filesystem::current_path(oldCwd);
    EXPECT_THAT(plan.argv, ElementsAreArray({"x-terminal-emulator", "-e", tree.blank.c_str()}));
}

} // namespace
} // namespace zolt
