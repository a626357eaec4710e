/*
 * Checks how ProgramPath finds the file and folder of the running program. FromArgv0 works on
 * values handed in, namely the started name, the current folder and PATH, and a predicate answers
 * from the row's set, so the table needs no files. OfThisProcess is compared with the test's own
 * file, and RealFolderOf is tried on real links in a temporary folder.
 */
#include "platform/ProgramPath.hpp"

#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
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
    // No value means PATH is unset, which is not the same as an empty PATH.
    std::optional<const char*> path;
    // The candidates the predicate accepts. Rows that expect nothing often list the path a wrong
    // lookup would try, such as "/opt/bin/zolt" for "bin/zolt", so the mistake would show as a
    // result.
    std::set<std::string> executables;
    std::optional<const char*> expected;

    // googletest finds this friend through the argument's type and names the case in its output.
    friend void PrintTo(const Argv0Case& c, std::ostream* os) { *os << c.name; }
};

class ProgramPathFromArgv0Test : public testing::TestWithParam<Argv0Case> {};

TEST_P(ProgramPathFromArgv0Test, FindsWhatTheShellStarted) {
    const Argv0Case& c = GetParam();
    std::vector<std::string> asked;
    // The text is wrapped only if present, because a string_view must not be built from a missing
    // value.
    const auto result = ProgramPath::FromArgv0(
        c.argv0, c.currentFolder, c.path ? std::optional<std::string_view>(*c.path) : std::nullopt,
        [&](const std::string& candidate) { return c.executables.contains(candidate); });
    // Stops the test if only one side has a value, so the result isn't dereferenced below while
    // empty. The message shows a path that was found unexpectedly.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << result.value_or("(nothing)");
    if (c.expected) {
        EXPECT_EQ(*result, *c.expected);
    }
}

// Paths are joined but not tidied: "/home/u" and "./zolt" give "/home/u/./zolt". A folder ending
// in a slash gets no second one, so "/" and "bin/zolt" give "/bin/zolt". In the last row an empty
// name would make "/usr/bin/", which the predicate accepts, and still nothing may be found.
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
    // Given a name that should lead nowhere, so the right answer can't come from looking that name
    // up.
    const std::string path = ProgramPath::OfThisProcess("no-such-name");
    struct stat byPath {};
    struct stat self {};
    ASSERT_EQ(::stat(path.c_str(), &byPath), 0) << path;
    // The name this test was started by, not /proc/self/exe: under valgrind
    // that names the tool, while the program sees its own file.
    ASSERT_EQ(::stat(program_invocation_name, &self), 0) << program_invocation_name;
    // The two paths may be spelled differently; equal inode and device show that they are one
    // file.
    EXPECT_EQ(byPath.st_ino, self.st_ino);
    EXPECT_EQ(byPath.st_dev, self.st_dev);
}

// A link to the program finds the program's own folder; what cannot be
// resolved has none.
TEST(ProgramPathTest, TheRealFolderFollowsLinksToTheProgram) {
    const test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "opt/z/bin");
    std::filesystem::create_directories(dir.path() / "home/u/bin");
    test::WriteBytes(dir / "opt/z/bin/zolt", "");
    // Two ways to the same program: a link to the file itself, and below it a link to a folder
    // further up. Both must give opt/z/bin.
    std::filesystem::create_symlink(dir / "opt/z/bin/zolt", dir / "home/u/bin/zolt");
    std::filesystem::create_directory_symlink(dir / "opt/z", dir / "linked");
    // The temporary folder may itself lie behind a link, so the expected folder is resolved before
    // the comparison.
    const std::string real = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(ProgramPath::RealFolderOf(dir / "home/u/bin/zolt"), real + "/opt/z/bin");
    EXPECT_EQ(ProgramPath::RealFolderOf(dir / "linked/bin/zolt"), real + "/opt/z/bin");
    EXPECT_EQ(ProgramPath::RealFolderOf(dir / "gone/zolt"), "");
    EXPECT_EQ(ProgramPath::RealFolderOf("zolt"), "");
    EXPECT_EQ(ProgramPath::RealFolderOf(""), "");
}

} // namespace
} // namespace zolt
