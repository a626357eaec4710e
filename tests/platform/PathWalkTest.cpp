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
using End = Arrival::End;
using testing::ElementsAre;

// The bytes the walk's entry holds.
std::string ReadEntry(const Arrival& walk) {
    std::array<char, 256> buffer{};
    const ssize_t n = WholeFile::ReaderOf(walk.entry().get())(0, buffer.data(), buffer.size());
    return n < 0 ? "(unreadable)" : std::string(buffer.data(), static_cast<std::size_t>(n));
}

class PathWalkTest : public testing::Test {
protected:
    PathWalkTest() {
        fs::create_directories(dir.path() / "a/b");
        test::WriteBytes(dir / "a/b/list", "good");
    }
    [[nodiscard]] Arrival Walk(const std::string& relative, Wants wants = {.read = true}) {
        return walker.Walk((dir / relative), judge, wants);
    }
    // What the judge was asked about below the temporary folder.
    [[nodiscard]] std::vector<std::string> AskedBelowDir() const {
        const auto here = std::find(judge.asked.begin(), judge.asked.end(),
                                    "dir:" + dir.path().filename().string());
        return {here == judge.asked.end() ? here : here + 1, judge.asked.end()};
    }

    test::ScopedUmask umask;
    test::TempDir dir;
    test::AcceptingJudge judge;
    SystemWalker walker;
};

TEST_F(PathWalkTest, ReachesAFileAndOpensExactlyIt) {
    const Arrival walk = Walk("a/b/list");
    ASSERT_EQ(walk.end(), End::Reached);
    EXPECT_EQ(walk.facts().kind, FileKind::Regular);
    EXPECT_EQ(walk.name(), "list");
    EXPECT_TRUE(walk.last());
    EXPECT_FALSE(walk.fromLink());
    EXPECT_EQ(ReadEntry(walk), "good");
    struct stat st {};
    ASSERT_EQ(::stat((dir / "a/b/list").c_str(), &st), 0);
    EXPECT_EQ(walk.id(), (FileId{st.st_dev, st.st_ino}));
    // The folder is the one holding it.
    ASSERT_EQ(::fstatat(walk.folder().get(), "list", &st, AT_SYMLINK_NOFOLLOW), 0);
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:b"));
    EXPECT_EQ(judge.asked.front(), "/");
    EXPECT_EQ(walk.path(), (dir / "a/b/list"));
}

TEST_F(PathWalkTest, ReportsOwnerGroupAndModeOfWhatItReaches) {
    ASSERT_EQ(::chmod((dir / "a/b/list").c_str(), 0640), 0);
    const Arrival walk = Walk("a/b/list");
    EXPECT_EQ(walk.facts().ownership.mode, 0640U);
    EXPECT_EQ(walk.facts().ownership.owner, ::geteuid());
    EXPECT_EQ(walk.facts().ownership.group, ::getegid());
}

TEST_F(PathWalkTest, FollowsLinksAsTheKernelDoesAskingAboutEachFirst) {
    fs::create_directory(dir.path() / "c");
    fs::create_symlink("../a/b", dir.path() / "c/rel");
    fs::create_symlink(dir / "a", dir.path() / "abs");
    fs::create_symlink("list", dir.path() / "a/b/again");
    for (const char* path : {"c/rel/list", "abs/b/list", "abs/b/again", "c/rel/../b/list",
                             "a/b/../../c/../a/./b//list"}) {
        SCOPED_TRACE(path);
        judge.asked.clear();
        const Arrival walk = Walk(path);
        ASSERT_EQ(walk.end(), End::Reached);
        EXPECT_EQ(ReadEntry(walk), "good");
        EXPECT_EQ(walk.fromLink(), std::string_view(path).ends_with("again"));
        // The way it went, links resolved and ".." undone.
        EXPECT_EQ(walk.path(), (dir / "a/b/list"));
    }
    judge.asked.clear();
    (void)Walk("c/rel/list");
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:c", "link:rel", "dir:a", "dir:b"));
    // After a link, ".." leaves its target's folder, not the link's.
    fs::create_symlink("a/b", dir.path() / "to-b");
    EXPECT_EQ(Walk("to-b/../b/list").path(), (dir / "a/b/list"));
}

TEST_F(PathWalkTest, StopsWhereTheJudgeRefuses) {
    fs::create_symlink("a", dir.path() / "link");
    judge.refuse = {"b"};
    Arrival walk = Walk("a/b/list");
    EXPECT_EQ(walk.end(), End::Refused);
    EXPECT_EQ(walk.name(), "b");
    EXPECT_EQ(walk.facts().kind, FileKind::Directory);
    EXPECT_FALSE(walk.entry().ok());
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:b"));

    judge.refuse = {"link"};
    walk = Walk("link/b/list");
    EXPECT_EQ(walk.end(), End::Refused);
    EXPECT_EQ(walk.facts().kind, FileKind::Link);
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
    for (const Row& row : {Row{"a/b/new", End::Missing, "new", true, false},
                           Row{"a/x/new", End::Missing, "x", false, false},
                           Row{"a/dangling", End::Missing, "nowhere", true, true},
                           Row{"a/deep", End::Missing, "gone", false, true},
                           Row{"a/b/list/x", End::Blocked, "list", false, false},
                           Row{"a/b/list/..", End::Blocked, "list", false, false}}) {
        SCOPED_TRACE(row.path);
        const Arrival walk = Walk(row.path);
        EXPECT_EQ(walk.end(), row.end);
        EXPECT_EQ(walk.name(), row.name);
        EXPECT_EQ(walk.last(), row.last);
        EXPECT_EQ(walk.fromLink(), row.fromLink);
    }
}

TEST_F(PathWalkTest, GivesUpOnMoreThanFortyLinks) {
    // l0 -> l1 -> ... -> l40 -> a: 41 links; l1 leads to a in 40.
    const auto link = [](int i) { return std::string(1, 'l').append(std::to_string(i)); };
    for (int i = 0; i <= 40; ++i) {
        fs::create_symlink(i == 40 ? "a" : link(i + 1), dir.path() / link(i));
    }
    fs::create_symlink("loop", dir.path() / "loop");
    EXPECT_EQ(Walk("l1/b/list").end(), End::Reached);
    EXPECT_EQ(Walk("l0/b/list").end(), End::Blocked);
    EXPECT_EQ(Walk("loop/list").end(), End::Blocked);
}

TEST_F(PathWalkTest, LooksAtAFifoWithoutOpeningIt) {
    ASSERT_EQ(::mkfifo((dir / "a/fifo").c_str(), 0600), 0);
    const Arrival walk = Walk("a/fifo"); // would block if opened for reading
    ASSERT_EQ(walk.end(), End::Reached);
    EXPECT_EQ(walk.facts().kind, FileKind::Other);
    EXPECT_EQ(ReadEntry(walk), "(unreadable)");
}

// Names changed behind the walk change nothing for it: it goes on in the
// folder it judged, not in whatever now has that name.
TEST_F(PathWalkTest, GoesOnInTheFolderItJudgedWhateverIsRenamed) {
    fs::create_directories(dir.path() / "evil/b");
    test::WriteBytes(dir / "evil/b/list", "evil");
    judge.after = [&](const StepFacts& step) {
        if (step.name == "a") {
            ASSERT_EQ(::renameat2(AT_FDCWD, (dir / "a").c_str(), AT_FDCWD, (dir / "evil").c_str(),
                                  RENAME_EXCHANGE),
                      0);
        }
    };
    const Arrival walk = Walk("a/b/list");
    ASSERT_EQ(walk.end(), End::Reached);
    EXPECT_EQ(ReadEntry(walk), "good");
    EXPECT_EQ(test::ReadBytes(dir / "a/b/list"), "evil") << "the swap did happen";
}

TEST_F(PathWalkTest, MakesMissingFoldersOfThePathOnlyPrivateAndJudged) {
    constexpr Wants kMaking{.makePrivateFolders = true};
    const Arrival walk = Walk("a/new/deeper/list", kMaking);
    EXPECT_EQ(walk.end(), End::Missing);
    EXPECT_EQ(walk.name(), "list");
    EXPECT_TRUE(walk.last());
    for (const char* made : {"a/new", "a/new/deeper"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir / made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700U) << made;
    }
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:new", "dir:deeper"));
    EXPECT_FALSE(fs::exists(dir.path() / "a/new/deeper/list")) << "the last name is never made";

    // Never where a link leads, nor below a refused folder.
    fs::create_symlink("../target/sub", dir.path() / "a/link");
    EXPECT_EQ(Walk("a/link/list", kMaking).end(), End::Missing);
    EXPECT_FALSE(fs::exists(dir.path() / "target"));
    judge.refuse = {"b"};
    EXPECT_EQ(Walk("a/b/made/list", kMaking).end(), End::Refused);
    EXPECT_FALSE(fs::exists(dir.path() / "a/b/made"));
}

// What the walk opens at its end is what it was asked for.
TEST_F(PathWalkTest, OpensWhatItIsAskedFor) {
    ASSERT_EQ(::chmod((dir / "a/b/list").c_str(), 0755), 0);
    const Arrival looked = Walk("a/b/list", {});
    EXPECT_EQ(looked.end(), End::Reached);
    EXPECT_FALSE(looked.entry().ok());
    EXPECT_FALSE(looked.mayExecute()) << "not asked";
    EXPECT_TRUE(Walk("a/b/list", {.execute = true}).mayExecute());
    ASSERT_EQ(::chmod((dir / "a/b/list").c_str(), 0644), 0);
    EXPECT_FALSE(Walk("a/b/list", {.execute = true}).mayExecute());

    // A folder to list is entered, judged like one on the way, and opened.
    judge.asked.clear();
    const Arrival listed = Walk("a/b", {.list = true});
    ASSERT_EQ(listed.end(), End::Reached);
    EXPECT_TRUE(listed.entered());
    EXPECT_TRUE(listed.entry().ok());
    EXPECT_THAT(AskedBelowDir(), ElementsAre("dir:a", "dir:b"));
    struct stat st {};
    EXPECT_EQ(::fstatat(listed.entry().get(), "list", &st, 0), 0) << "the listing is of b";
    judge.refuse = {"b"};
    EXPECT_EQ(Walk("a/b", {.list = true}).end(), End::Refused);
    judge.refuse.clear();
    // Not asked to list, a folder at the end is only looked at.
    const Arrival folder = Walk("a/b", {});
    EXPECT_EQ(folder.end(), End::Reached);
    EXPECT_FALSE(folder.entered());
    EXPECT_EQ(folder.facts().kind, FileKind::Directory);

    // Where the last name is missing: whether the user may make it there.
    EXPECT_TRUE(Walk("a/b/new", {.create = true}).mayCreate());
    EXPECT_FALSE(Walk("a/b/new", {}).mayCreate()) << "not asked";
}

// One name in a folder a walk listed: judged with that folder's note, as the
// walk's last step; a link goes on as the walk of the whole path would.
TEST_F(PathWalkTest, StepsFromAListedFolder) {
    fs::create_symlink("../b/list", dir.path() / "a/b/again");
    fs::create_directory(dir.path() / "a/b/sub");
    const Arrival folder = Walk("a/b", {.list = true});
    ASSERT_TRUE(folder.entered());
    judge.asked.clear();
    const Arrival file = walker.Step(folder, "list", judge, {.read = true});
    ASSERT_EQ(file.end(), End::Reached);
    EXPECT_EQ(ReadEntry(file), "good");
    EXPECT_EQ(file.path(), (dir / "a/b/list"));
    EXPECT_TRUE(judge.asked.empty()) << "nothing above it judged again";

    const Arrival sub = walker.Step(folder, "sub", judge, {.list = true});
    EXPECT_TRUE(sub.entered());
    EXPECT_THAT(judge.asked, ElementsAre("dir:sub"));

    judge.asked.clear();
    const Arrival again = walker.Step(folder, "again", judge, {.read = true});
    ASSERT_EQ(again.end(), End::Reached);
    EXPECT_EQ(ReadEntry(again), "good");
    EXPECT_EQ(judge.asked.front(), "link:again");
    EXPECT_EQ(walker.Step(folder, "missing", judge).end(), End::Missing);
    for (const char* notOneName : {"", ".", "..", "sub/x"}) {
        EXPECT_EQ(walker.Step(folder, notOneName, judge).end(), End::Blocked) << notOneName;
    }
    EXPECT_EQ(walker.Step(file, "x", judge).end(), End::Blocked) << "not a folder entered";
    // Said by a listing to be a file, a name is opened at once; what is not
    // one is taken as any step takes it.
    ASSERT_EQ(::mkfifo((dir / "a/b/fifo").c_str(), 0600), 0);
    constexpr Wants kListed{.read = true, .listedFile = true};
    EXPECT_EQ(ReadEntry(walker.Step(folder, "list", judge, kListed)), "good");
    EXPECT_EQ(ReadEntry(walker.Step(folder, "again", judge, kListed)), "good") << "a link";
    const Arrival fifo = walker.Step(folder, "fifo", judge, kListed);
    EXPECT_EQ(fifo.facts().kind, FileKind::Other);
    EXPECT_FALSE(fifo.entry().ok());
    EXPECT_TRUE(walker.Step(folder, "sub", judge, {.read = true, .list = true, .listedFile = true})
                    .entered());
    // A step from the root names its path as any walk does.
    const Arrival root = walker.List("/", judge);
    EXPECT_EQ(walker.Step(root, "tmp", judge).path(), "/tmp");
}

// A judge that notes which folders are "marked" (named m...) and hands the
// mark on through links, as the trust rule hands on whether a way lasts.
class MarkingJudge final : public StepJudge {
public:
    std::optional<Note> Root(const StepFacts&) override { return 0; }
    std::optional<Note> Folder(Note in, const StepFacts& folder) override {
        return in | (folder.name.starts_with('m') ? 1U : 0U);
    }
    std::optional<Note> Link(Note in, const StepFacts&) override { return in; }
    Note Onward(Note through, Note folder) override { return folder | through; }
};

// Once a link is followed, what the way to it handed on stays with the walk:
// neither ".." nor an absolute target takes it back.
TEST_F(PathWalkTest, WhatALinkHandsOnStaysWithTheWalk) {
    fs::create_directories(dir.path() / "m");
    fs::create_symlink(dir / "a/b", dir.path() / "m/abs");
    fs::create_symlink("../a/b", dir.path() / "m/rel");
    MarkingJudge marking;
    const auto noteAt = [&](const std::string& relative) {
        return walker.Walk((dir / relative), marking).note();
    };
    EXPECT_EQ(noteAt("a/b/list"), 0U);
    EXPECT_EQ(noteAt("m/../a/b/list"), 0U) << "\"..\" alone goes back to an unmarked folder";
    EXPECT_EQ(noteAt("m/abs/list"), 1U);
    EXPECT_EQ(noteAt("m/rel/list"), 1U);
    EXPECT_EQ(noteAt("m/rel/../../a/b/list"), 1U);
}

TEST(PathWalkRootTest, RelativePathsAndTheRootItself) {
    test::AcceptingJudge judge;
    const SystemWalker walker;
    EXPECT_EQ(walker.Look("relative/path", judge).end(), End::Blocked);
    EXPECT_EQ(walker.Look("", judge).end(), End::Blocked);
    EXPECT_TRUE(judge.asked.empty());
    for (const char* root : {"/", "/../..", "//./"}) {
        const Arrival walk = walker.Look(root, judge);
        EXPECT_EQ(walk.end(), End::Reached) << root;
        EXPECT_TRUE(walk.entered()) << root;
        EXPECT_EQ(walk.facts().kind, FileKind::Directory) << root;
        EXPECT_EQ(walk.path(), "/") << root;
    }
    judge.refuse = {"/"};
    EXPECT_EQ(walker.Look("/", judge).end(), End::Refused);
}

} // namespace
} // namespace zolt
