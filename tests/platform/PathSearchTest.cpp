/*
 * Checks the lookup of a program name along a PATH string at two levels. PathSearch::Find is
 * tested as plain text work: a lambda stands in for the file system, so the test controls which
 * candidates match and sees which were tried. PathSearch::FindProgram is tested on real files
 * below a temporary folder, where a judge has a say in each walk. Its result carries both the path
 * as spelled through PATH and the file the walk arrived at, and the two differ when a link was
 * followed.
 */
#include "platform/PathSearch.hpp"

#include "support/AcceptingJudge.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace zolt {
namespace {

TEST(PathSearchTest, FindsTheFirstAcceptedCandidateInPathOrder) {
    struct Case {
        const char* name;
        const char* pathVariable;
        std::set<std::string> accepted;
        std::optional<std::string> expected;
        // Candidates in the order tried, ending with the accepted one. In firstMatchWins "/b/tool"
        // would be accepted too, but it is absent here because the search stops at
        // "/usr/bin/tool".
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
        // The path is recorded before it is answered, so refused candidates count as asked too.
        const auto found = PathSearch::Find("tool", c.pathVariable, [&](const std::string& path) {
            asked.push_back(path);
            return c.accepted.contains(path);
        });
        EXPECT_EQ(found, c.expected) << c.name;
        EXPECT_EQ(asked, c.asked) << c.name;
    }
}

TEST(PathSearchTest, ANameThatIsAPathIsNeverSearched) {
    for (const char* name : {"", "bin/tool", "/usr/bin/tool", "./tool"}) {
        // Everything is accepted here, so a name that did get searched would be found in /usr/bin.
        // No result therefore means the name itself was turned down.
        EXPECT_EQ(PathSearch::Find(name, "/usr/bin:", [](const std::string&) { return true; }),
                  std::nullopt)
            << name;
    }
}

TEST(PathSearchTest, FindProgramTakesOnlyExecutableRegularFiles) {
    test::TempDir dir;
    // In folder a, "tool" is itself a folder: the name exists there but is no regular file.
    for (const char* folder : {"a/tool", "b", "c", "d"}) {
        std::filesystem::create_directories(dir / folder);
    }
    test::WriteBytes(dir / "b/tool", "#!/bin/sh\n"); // no execute bit
    test::WriteBytes(dir / "c/tool", "#!/bin/sh\n");
    ::chmod((dir / "c/tool").c_str(), 0755);
    ASSERT_EQ(::symlink((dir / "c/tool").c_str(), (dir / "d/tool").c_str()), 0);
    // The link in d comes before its target in c, so the result tells which of the two was taken.
    const std::string path =
        (dir / "a") + ":" + (dir / "b") + ":" + (dir / "d") + ":" + (dir / "c");
    FollowAll follow;
    const auto find = [&](const char* name, const char* pathVariable,
                          const std::function<bool(const Arrival&)>& accept = {}) {
        auto found = PathSearch::FindProgram(name, pathVariable, test::Files(), follow, {}, accept);
        return found ? std::optional(found->path) : std::nullopt;
    };
    EXPECT_EQ(find("tool", path.c_str()), dir / "d/tool");
    EXPECT_EQ(find("tool", (dir / "a").c_str()), std::nullopt);
    // Unset PATH: the C library's default.
    EXPECT_EQ(find("sh", nullptr), "/bin/sh");
    // What the caller passes over is passed over for the next on PATH.
    EXPECT_EQ(find("tool", path.c_str(),
                   [](const Arrival& walk) {
                       // Through d/tool the walk also ends at c/tool, so path and name match, but
                       // fromLink() is true and it is passed over. The direct c/tool meets all
                       // three conditions.
                       return walk.path().ends_with("/c/tool") && walk.name() == "tool" &&
                              !walk.fromLink();
                   }),
              dir / "c/tool");
    // The walk the search ends with is where the file really is.
    const auto found = PathSearch::FindProgram("tool", path.c_str(), test::Files(), follow);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->file.path(), dir / "c/tool");
    EXPECT_TRUE(found->file.mayExecute());
}

// The judge decides which ways the search may take: a folder it refuses
// holds nothing for it.
TEST(PathSearchTest, FindProgramGoesOnlyWhereTheJudgeLetsIt) {
    test::TempDir dir;
    for (const char* folder : {"refused", "fine"}) {
        std::filesystem::create_directories(dir / folder);
        // Both tools are executable and "refused" is first on PATH, so nothing but the judge's
        // refusal can lead the search to the second.
        const std::string tool = dir / (std::string(folder) + "/tool");
        test::WriteBytes(tool, "#!/bin/sh\n");
        ::chmod(tool.c_str(), 0755);
    }
    test::AcceptingJudge judge;
    judge.refuse = {"refused"};
    const std::string path = (dir / "refused") + ":" + (dir / "fine");
    const auto found = PathSearch::FindProgram("tool", path.c_str(), test::Files(), judge);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->path, dir / "fine/tool");
}

} // namespace
} // namespace zolt
