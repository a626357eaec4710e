/*
 * Checks PathWalk::Walk, which goes along a path step by step, puts folders and links to a judge,
 * and reports where and how it ended. The fixture makes a/b/list holding "good" and passes its own
 * judge to each walk. That judge records the questions in "asked", turns down names in "refuse"
 * and runs "after" as a hook, so tests steer a walk by setting these before it starts. ReadEntry
 * then reads through the handle the walk returned, not through the path, which shows which file
 * was really reached.
 */
#include "platform/PathWalk.hpp"

#include "platform/WholeFile.hpp"
#include "support/AcceptingJudge.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {
namespace {

namespace fs = std::filesystem;
using End = PathWalk::End;
using testing::ElementsAre;

// The bytes the walk's entry holds.
std::string ReadEntry(const PathWalk& walk) {
    // Holds the few bytes these tests write; a longer file would come back cut to 256. A negative
    // count means the read failed.
    std::array<char, 256> buffer{};
    const ssize_t n = WholeFile::ReaderOf(walk.entry.get())(0, buffer.data(), buffer.size());
    return n < 0 ? "(unreadable)" : std::string(buffer.data(), static_cast<std::size_t>(n));
}

class PathWalkTest : public testing::Test {
protected:
    PathWalkTest() {
        fs::create_directories(dir.path() / "a/b");
        test::WriteBytes(dir / "a/b/list", "good");
    }
    [[nodiscard]] PathWalk Walk(const std::string& relative,
                                PathWalk::Making making = PathWalk::Making::None) {
        return PathWalk::Walk(dir / relative, judge, making);
    }
    // What the judge was asked about below the temporary folder.
    [[nodiscard]] std::vector<std::string> AskedBelowDir() const {
        // Skips everything up to and including the temporary folder's own name, since the steps
        // above it depend on the machine. Empty if the walk didn't get that far.
        const auto here = std::find(judge.asked.begin(), judge.asked.end(),
                                    "dir:" + dir.path().filename().string());
        return {here == judge.asked.end() ? here : here + 1, judge.asked.end()};
    }

    // Members are built in this order and destroyed in reverse, so the umask object is in place
    // before the temporary folder is made and outlives it.
    test::ScopedUmask umask;
    test::TempDir dir;
    test::AcceptingJudge judge;
};

TEST_F(PathWalkTest, ReachesAFileAndOpensExactlyIt) {
    const PathWalk walk = Walk("a/b/list");
    ASSERT_EQ(walk.end, End::Reached);
    EXPECT_EQ(walk.facts.kind, FileKind::Regular);
    EXPECT_EQ(walk.name, "list");
    EXPECT_TRUE(walk.last);
    EXPECT_FALSE(walk.fromLink);
    EXPECT_EQ(ReadEntry(walk), "good");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a/b/list").c_str(), &st), 0);
    // Device and inode together identify a file, which an equal name or equal content would not.
    EXPECT_EQ(walk.id, (FileId{st.st_dev, st.st_ino}));
    // The folder is the one holding it.
    ASSERT_EQ(::fstatat(walk.folder.get(), "list", &st, AT_SYMLINK_NOFOLLOW), 0);
    // The list ends at "dir:b": the regular file at the end is not put to the judge.
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:b"));
    EXPECT_EQ(judge.asked.front(), "/");
}

TEST_F(PathWalkTest, FollowsLinksAsTheKernelDoesAskingAboutEachFirst) {
    fs::create_directory(dir.path() / "c");
    fs::create_symlink("../a/b", dir.path() / "c/rel");
    fs::create_symlink(dir / "a", dir.path() / "abs");
    fs::create_symlink("list", dir.path() / "a/b/again");
    // In "c/rel/../b/list" the link leads to a/b, ".." goes to a, and b/list follows from there.
    // Cutting "rel/.." out of the text would give c/b/list, which doesn't exist.
    for (const char* path : {"c/rel/list", "abs/b/list", "abs/b/again", "c/rel/../b/list",
                             "a/b/../../c/../a/./b//list"}) {
        SCOPED_TRACE(path);
        // The judge keeps its record from walk to walk, so it is emptied before each one.
        judge.asked.clear();
        const PathWalk walk = Walk(path);
        ASSERT_EQ(walk.end, End::Reached);
        EXPECT_EQ(ReadEntry(walk), "good");
        // Tells whether the final name came out of a link's target. Links earlier on the way don't
        // count, as "list" is then still a name of the path itself.
        EXPECT_EQ(walk.fromLink, std::string_view(path).ends_with("again"));
    }
    judge.asked.clear();
    (void)Walk("c/rel/list");
    // The ".." in the target "../a/b" returns to a folder already judged and raises no new
    // question.
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:c", "link:rel", "dir:a", "dir:b"));
}

TEST_F(PathWalkTest, StopsWhereTheJudgeRefuses) {
    fs::create_symlink("a", dir.path() / "link");
    judge.refuse = {"b"};
    PathWalk walk = Walk("a/b/list");
    EXPECT_EQ(walk.end, End::Refused);
    EXPECT_EQ(walk.name, "b");
    EXPECT_EQ(walk.facts.kind, FileKind::Directory);
    EXPECT_FALSE(walk.entry.ok());
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:b"));

    // Replaces the earlier refusal, so b would now pass. The walk ends at the link itself, before
    // its target is considered.
    judge.refuse = {"link"};
    walk = Walk("link/b/list");
    EXPECT_EQ(walk.end, End::Refused);
    EXPECT_EQ(walk.facts.kind, FileKind::Link);
}

TEST_F(PathWalkTest, TellsWhereSomethingIsMissing) {
    fs::create_symlink("nowhere", dir.path() / "a/dangling");
    fs::create_symlink("gone/list", dir.path() / "a/deep");
    struct Row {
        const char* path;
        End end;
        const char* name;
        bool last;
        bool fromLink;
    };
    // "name" is the step where the walk stopped, and "last" is false if more names follow it. For
    // a/deep the target "gone/list" stops at "gone" with "list" still to come. A file in the place
    // of a folder counts as blocked, not missing.
    for (const Row& row : {Row{"a/b/new", End::Missing, "new", true, false},
                           Row{"a/x/new", End::Missing, "x", false, false},
                           Row{"a/dangling", End::Missing, "nowhere", true, true},
                           Row{"a/deep", End::Missing, "gone", false, true},
                           Row{"a/b/list/x", End::Blocked, "list", false, false}}) {
        SCOPED_TRACE(row.path);
        const PathWalk walk = Walk(row.path);
        EXPECT_EQ(walk.end, row.end);
        EXPECT_EQ(walk.name, row.name);
        EXPECT_EQ(walk.last, row.last);
        EXPECT_EQ(walk.fromLink, row.fromLink);
    }
}

TEST_F(PathWalkTest, GivesUpOnMoreThanFortyLinks) {
    // l0 -> l1 -> ... -> l40 -> a: 41 links; l1 leads to a in 40.
    const auto link = [](int i) { return std::string(1, 'l').append(std::to_string(i)); };
    for (int i = 0; i <= 40; ++i) {
        fs::create_symlink(i == 40 ? "a" : link(i + 1), dir.path() / link(i));
    }
    // A link to itself has no end, so only the limit on links stops this walk.
    fs::create_symlink("loop", dir.path() / "loop");
    EXPECT_EQ(Walk("l1/b/list").end, End::Reached);
    EXPECT_EQ(Walk("l0/b/list").end, End::Blocked);
    EXPECT_EQ(Walk("loop/list").end, End::Blocked);
}

TEST_F(PathWalkTest, LooksAtAFifoWithoutOpeningIt) {
    ASSERT_EQ(::mkfifo((dir / "a/fifo").c_str(), 0600), 0);
    const PathWalk walk = Walk("a/fifo"); // would block if opened for reading
    ASSERT_EQ(walk.end, End::Reached);
    EXPECT_EQ(walk.facts.kind, FileKind::Other);
    // The fifo is reached and its kind known, yet the entry gives no bytes.
    EXPECT_EQ(ReadEntry(walk), "(unreadable)");
}

// Names changed behind the walk change nothing for it: it goes on in the
// folder it judged, not in whatever now has that name.
TEST_F(PathWalkTest, GoesOnInTheFolderItJudgedWhateverIsRenamed) {
    fs::create_directories(dir.path() / "evil/b");
    test::WriteBytes(dir / "evil/b/list", "evil");
    // Runs when the judge has been asked about a. RENAME_EXCHANGE swaps the two names in one step,
    // so from then on "a" names the other folder, and a walk that looked the path up again would
    // read "evil".
    judge.after = [&](const StepFacts& step) {
        if (step.name == "a") {
            ASSERT_EQ(::renameat2(AT_FDCWD, (dir / "a").c_str(), AT_FDCWD, (dir / "evil").c_str(),
                                  RENAME_EXCHANGE),
                      0);
        }
    };
    const PathWalk walk = Walk("a/b/list");
    ASSERT_EQ(walk.end, End::Reached);
    EXPECT_EQ(ReadEntry(walk), "good");
    EXPECT_EQ(test::ReadBytes(dir / "a/b/list"), "evil") << "the swap did happen";
}

TEST_F(PathWalkTest, MakesMissingFoldersOfThePathOnlyPrivateAndJudged) {
    // a exists, new and deeper are made on the way, and each new folder is put to the judge like
    // an old one. The walk still ends as Missing, because list is left unmade.
    const PathWalk walk = Walk("a/new/deeper/list", PathWalk::Making::PrivateFolders);
    EXPECT_EQ(walk.end, End::Missing);
    EXPECT_EQ(walk.name, "list");
    EXPECT_TRUE(walk.last);
    for (const char* made : {"a/new", "a/new/deeper"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / made).c_str(), &st), 0) << made;
        // The mask includes the set-id and sticky bits, so the mode must be 0700 and nothing more.
        EXPECT_EQ(st.st_mode & 07777, 0700U) << made;
    }
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:new", "dir:deeper"));
    EXPECT_FALSE(fs::exists(dir.path() / "a/new/deeper/list")) << "the last name is never made";

    // Never where a link leads, nor below a refused folder.
    fs::create_symlink("../target/sub", dir.path() / "a/link");
    // From a, the target "../target/sub" means target/sub in the temporary folder. With making
    // switched on, a missing name that came from a link still ends the walk.
    EXPECT_EQ(Walk("a/link/list", PathWalk::Making::PrivateFolders).end, End::Missing);
    EXPECT_FALSE(fs::exists(dir.path() / "target"));
    judge.refuse = {"b"};
    // The refusal of b comes before "made" is looked at, so nothing is created below it.
    EXPECT_EQ(Walk("a/b/made/list", PathWalk::Making::PrivateFolders).end, End::Refused);
    EXPECT_FALSE(fs::exists(dir.path() / "a/b/made"));
}

// A relative path is turned down before the judge hears of it. "/" has no names to step through,
// yet the root is still judged and can be refused.
TEST(PathWalkRootTest, RelativePathsAndTheRootItself) {
    test::AcceptingJudge judge;
    EXPECT_EQ(PathWalk::Walk("relative/path", judge).end, End::Blocked);
    EXPECT_TRUE(judge.asked.empty());
    const PathWalk root = PathWalk::Walk("/", judge);
    EXPECT_EQ(root.end, End::Reached);
    EXPECT_EQ(root.facts.kind, FileKind::Directory);
    judge.refuse = {"/"};
    EXPECT_EQ(PathWalk::Walk("/", judge).end, End::Refused);
}

} // namespace
} // namespace zolt
