/*
 * Checks how the program finds its own executable, in two layers. A table feeds the argv[0] lookup
 * a current folder, a PATH and a predicate backed by a set of paths, so those rows depend on
 * neither the disk nor the environment. The remaining tests go through the whole lookup, once
 * against the running test binary and then against an in-memory tree of links, where both the
 * file's path and its folder are compared.
 */
#include "platform/ProgramPath.hpp"

#include "support/MemoryTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sys/stat.h>

namespace zolt {
namespace {

struct Argv0Case {
    const char* name;
    const char* argv0;
    const char* currentFolder;
    // No value means PATH is not set at all, which is a different input from a PATH that is set
    // but empty.
    std::optional<const char*> path;
    // Matched as exact strings, so a row must spell a path just as the lookup joins it: "./zolt"
    // in "/home/u" is asked for as "/home/u/./zolt", with the dot kept.
    std::set<std::string> executables;
    std::optional<const char*> expected;

    // GoogleTest finds this by argument-dependent lookup; without it a failing row would be shown
    // as raw bytes.
    friend void PrintTo(const Argv0Case& c, std::ostream* os) { *os << c.name; }
};

class ProgramPathFromArgv0Test : public testing::TestWithParam<Argv0Case> {};

TEST_P(ProgramPathFromArgv0Test, FindsWhatTheShellStarted) {
    const Argv0Case& c = GetParam();
    std::vector<std::string> asked;
    const auto result = ProgramPath::FromArgv0(
        c.argv0, c.currentFolder, c.path ? std::optional<std::string_view>(*c.path) : std::nullopt,
        [&](const std::string& candidate) { return c.executables.contains(candidate); });
    // Has to be an ASSERT: it ends the test on a mismatch, so the dereference of result below is
    // reached only when there is one.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << result.value_or("(nothing)");
    if (c.expected) {
        EXPECT_EQ(*result, *c.expected);
    }
}

// Rows that expect nothing mostly list the path a wrong rule would hit. For "/a:" the set holds
// "/home/u/zolt", so reading the empty last entry as the current folder would return it and fail
// the row. Likewise "/usr/bin/" is what joining a folder with an empty name gives.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramPathFromArgv0Test,
    testing::Values(
        Argv0Case{
            "absolute", "/usr/bin/zolt", "/home/u", "/bin", {"/usr/bin/zolt"}, "/usr/bin/zolt"},
        Argv0Case{"relativeWithSlash",
                  "./zolt",
                  "/home/u",
                  "/usr/bin",
                  {"/home/u/./zolt"},
                  "/home/u/./zolt"},
        Argv0Case{"relativeCurrentFolderEndsInSlash",
                  "bin/zolt",
                  "/",
                  "/usr/bin",
                  {"/bin/zolt"},
                  "/bin/zolt"},
        // The shell takes a name with a slash as a path, never from PATH.
        Argv0Case{
            "relativeNotThere", "bin/zolt", "/home/u", "/opt", {"/opt/bin/zolt"}, std::nullopt},
        Argv0Case{
            "relativeCurrentFolderUnknown", "./zolt", "", "/usr/bin", {"./zolt"}, std::nullopt},
        Argv0Case{
            "absoluteNotExecutable", "/tmp/named-by-exec-a", "/", "/usr/bin", {}, std::nullopt},
        Argv0Case{"bareOnPathFirstMatchWins",
                  "zolt",
                  "/home/u",
                  "/a:/usr/bin:/b",
                  {"/usr/bin/zolt", "/b/zolt"},
                  "/usr/bin/zolt"},
        // Empty and relative entries are skipped, as for every PATH lookup.
        Argv0Case{"bareEmptyPathEntrySkipped",
                  "zolt",
                  "/home/u",
                  "/a::/b",
                  {"/home/u/zolt", "/b/zolt"},
                  "/b/zolt"},
        Argv0Case{
            "bareTrailingColonSkipped", "zolt", "/home/u", "/a:", {"/home/u/zolt"}, std::nullopt},
        Argv0Case{"bareRelativePathEntrySkipped",
                  "zolt",
                  "/home/u",
                  "bin:.",
                  {"/home/u/bin/zolt", "/home/u/zolt", "/home/u/./zolt"},
                  std::nullopt},
        // Not on PATH: the shell would not have found it in the current folder.
        Argv0Case{"bareNotOnPath", "zolt", "/home/u", "/a:/b", {"/home/u/zolt"}, std::nullopt},
        Argv0Case{
            "bareWithoutPath", "zolt", "/home/u", std::nullopt, {"/home/u/zolt"}, std::nullopt},
        Argv0Case{"empty", "", "/home/u", "/usr/bin", {"/usr/bin/"}, std::nullopt}),
    test::CaseName{});

TEST(ProgramPathTest, ThisProcessIsTheRunningFile) {
    // The name passed leads to no file, so the right answer cannot have come from argv[0].
    const ProgramPath::Location program = ProgramPath::OfThisProcess("no-such-name", test::Files());
    struct stat byPath {};
    struct stat self {};
    ASSERT_EQ(::stat(program.path.c_str(), &byPath), 0) << program.path;
    // The name this test was started by, not /proc/self/exe: under valgrind
    // that names the tool, while the program sees its own file.
    ASSERT_EQ(::stat(program_invocation_name, &self), 0) << program_invocation_name;
    // An inode number is unique only within its device, so both must agree. Comparing files
    // instead of names lets the two paths be spelled differently.
    EXPECT_EQ(byPath.st_ino, self.st_ino);
    EXPECT_EQ(byPath.st_dev, self.st_dev);
    EXPECT_EQ(program.folder, program.path.substr(0, program.path.rfind('/')));
}

// The kernel's name for the program, and argv[0] where there is none, lead
// to the program's own file: a link to it finds the program's real folder;
// what leads nowhere has none.
TEST(ProgramPathTest, TheRealFolderFollowsLinksToTheProgram) {
    using Style = test::MemoryTree::Style;
    // With proc set, the chain is /proc/self to /proc/4711, its exe to /home/u/bin/zolt, and that
    // to /opt/z/bin/zolt. Without it, only argv[0] is left to go by.
    const auto tree = [](bool proc) {
        auto files = std::make_unique<test::MemoryTree>(Style::Posix);
        files->Add("/opt/z/bin/zolt", Ownership{0, 0755});
        files->AddLink("/home/u/bin/zolt", "/opt/z/bin/zolt");
        // A relative target counts from the folder holding the link, here the root, so
        // /linked/bin/zolt is /opt/z/bin/zolt.
        files->AddLink("/linked", "opt/z");
        if (proc) {
            files->AddLink("/proc/self", "4711");
            files->AddLink("/proc/4711/exe", "/home/u/bin/zolt");
        }
        return files;
    };
    const auto located = tree(true);
    const ProgramPath::Location program = ProgramPath::OfThisProcess("ignored", *located);
    EXPECT_EQ(program.path, "/opt/z/bin/zolt");
    EXPECT_EQ(program.folder, "/opt/z/bin");
    const auto withoutProc = tree(false);
    // Here a folder on the way is the link; in the next check it is the file itself. Both must end
    // in the same real folder.
    EXPECT_EQ(ProgramPath::OfThisProcess("/linked/bin/zolt", *withoutProc).folder, "/opt/z/bin");
    EXPECT_EQ(ProgramPath::OfThisProcess("/home/u/bin/zolt", *withoutProc).folder, "/opt/z/bin");
    for (const char* nowhere : {"/gone/zolt", "", "zolt-that-no-PATH-folder-holds"}) {
        const ProgramPath::Location unknown = ProgramPath::OfThisProcess(nowhere, *withoutProc);
        EXPECT_EQ(unknown.path, "") << nowhere;
        EXPECT_EQ(unknown.folder, "") << nowhere;
    }
}

} // namespace
} // namespace zolt
