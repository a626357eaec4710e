/*
 * Checks the search for a program name along a PATH value. Find is tested without files: the test
 * passes the predicate that accepts or rejects each candidate and notes what it was asked.
 * FindProgram is tested on real files, where the file's kind and execute bit decide.
 */
#include "platform/PathSearch.hpp"

#include "support/TempDir.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace zolt {
namespace {

TEST(PathSearchTest, FindsTheFirstAcceptedCandidateInPathOrder) {
    struct Case {
        const char* name;
        const char* pathVariable;
        // Also lists candidates that must not be tried, such as "tool" for an empty folder, so a
        // wrong question would change the result as well.
        std::set<std::string> accepted;
        std::optional<std::string> expected;
        // The exact questions in order. The search stops at its first match: in firstMatchWins
        // "/b/tool" would be accepted but is not asked about.
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases{
        {"firstMatchWins",
         "/a:/usr/bin:/b",
         {"/usr/bin/tool", "/b/tool"},
         "/usr/bin/tool",
         {"/a/tool", "/usr/bin/tool"}},
        // Empty and relative folders would name the working folder's files:
        // never asked.
        {"emptyFolderSkipped", "/a::/b", {"tool", "/b/tool"}, "/b/tool", {"/a/tool", "/b/tool"}},
        {"trailingColonSkipped", "/a:", {"tool"}, std::nullopt, {"/a/tool"}},
        {"emptyPath", "", {"tool"}, std::nullopt, {}},
        {"relativeFoldersSkipped",
         "bin:.:./bin:../x:/c",
         {"bin/tool", "./tool", "tool", "./bin/tool", "../x/tool", "/c/tool"},
         "/c/tool",
         {"/c/tool"}},
        {"folderEndingInSlash", "/a/", {"/a/tool"}, "/a/tool", {"/a/tool"}},
        {"none", "/a:/b", {}, std::nullopt, {"/a/tool", "/b/tool"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        const auto found = PathSearch::Find("tool", c.pathVariable, [&](const std::string& path) {
            asked.push_back(path);
            return c.accepted.contains(path);
        });
        EXPECT_EQ(found, c.expected) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

// The predicate accepts everything, so an empty result can only mean that Find turned the name
// down itself.
TEST(PathSearchTest, ANameThatIsAPathIsNeverSearched) {
    for (const char* name : {"", "bin/tool", "/usr/bin/tool", "./tool"}) {
        EXPECT_EQ(PathSearch::Find(name, "/usr/bin:", [](const std::string&) { return true; }),
                  std::nullopt)
            << name;
    }
}

TEST(PathSearchTest, FindProgramTakesOnlyExecutableRegularFiles) {
    test::TempDir dir;
    // "a/tool" is a folder. Folders normally carry execute bits too, so checking those bits alone
    // would take it for a program.
    for (const char* folder : {"a/tool", "b", "c", "d"}) {
        std::filesystem::create_directories(dir / folder);
    }
    test::WriteBytes(dir / "b/tool", "#!/bin/sh\n"); // no execute bit
    test::WriteBytes(dir / "c/tool", "#!/bin/sh\n");
    ::chmod((dir / "c/tool").c_str(), 0755);
    ASSERT_EQ(::symlink((dir / "c/tool").c_str(), (dir / "d/tool").c_str()), 0);
    // d comes before c, so the link is found first, and the result is the link's own path, not the
    // target's.
    const std::string path =
        (dir / "a") + ":" + (dir / "b") + ":" + (dir / "d") + ":" + (dir / "c");
    EXPECT_EQ(PathSearch::FindProgram("tool", path.c_str()), dir / "d/tool");
    EXPECT_EQ(PathSearch::FindProgram("tool", (dir / "a").c_str()), std::nullopt);
    // Unset PATH: the C library's default.
    EXPECT_EQ(PathSearch::FindProgram("sh", nullptr), "/bin/sh");
}

} // namespace
} // namespace zolt
