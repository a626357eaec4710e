/*
 * Compares what PathFacts::Read and AccountFacts report with a real file tree and the system's
 * account data. The fixture builds folders, a file and links in a temporary folder before each of
 * its tests; its Read passes a path below that folder to PathFacts::Read, and Chains and Spell
 * turn the answer into short text. The temporary folder's own steps become "~", so the expected
 * texts hold wherever it lies. The account tests ask about the effective user and about a very
 * high id expected to have no account.
 */
#include "platform/PathFacts.hpp"

#include "platform/AccountFacts.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zolt {
namespace {

// A chain as "name:kind" words, the root's name "/".
std::string Spell(const std::vector<StepFacts>& chain) {
    std::string text;
    for (const StepFacts& step : chain) {
        // Indexed by the numeric value of FileKind, so the words must stay in the order of its
        // enumerators.
        static constexpr const char* kKinds[] = {"missing", "file", "dir", "link", "other"};
        // A space goes only between steps. Chains counts on this: once the prefix is cut off, the
        // rest begins with a space, which gives "~ a:dir".
        text += (text.empty() ? "" : " ") + step.name + ":" + kKinds[static_cast<int>(step.kind)];
    }
    return text;
}

// The chains of facts below the temporary folder: its own steps from "/"
// spelled as "~".
std::vector<std::string> Chains(const PathFacts& facts, const std::string& base) {
    // The last chain is the one that arrives at the base, so it serves as the prefix even if the
    // base is itself reached through a link. A chain that doesn't begin with it is kept in full.
    const std::vector<StepFacts> prefix = PathFacts::Read(base).chains.back();
    std::vector<std::string> chains;
    for (const auto& chain : facts.chains) {
        std::string spelled = Spell(chain);
        const std::string head = Spell(prefix);
        if (spelled.starts_with(head)) {
            spelled.erase(0, head.size());
            spelled.insert(spelled.begin(), '~');
        }
        chains.push_back(spelled);
    }
    return chains;
}

class PathFactsTest : public testing::Test {
protected:
    // Creating a symlink doesn't look at its target, so "loop" may point to itself and "dangling"
    // to nothing. Relative targets count from the link's own folder: "b/file" in a/rel means
    // a/b/file.
    PathFactsTest() {
        std::filesystem::create_directories(dir / "a/b");
        test::WriteBytes(dir / "a/b/file", "x");
        std::filesystem::create_symlink("b/file", dir / "a/rel");
        std::filesystem::create_symlink(dir / "a/rel", dir / "abs");
        std::filesystem::create_symlink("a/b", dir / "to-b");
        std::filesystem::create_symlink("loop", dir / "loop");
        std::filesystem::create_symlink("missing", dir / "dangling");
    }
    [[nodiscard]] std::string Base() const { return dir.path().string(); }
    [[nodiscard]] std::vector<std::string> Read(const std::string& relative) const {
        return Chains(PathFacts::Read(Base() + "/" + relative), Base());
    }

    test::TempDir dir;
};

TEST_F(PathFactsTest, PlainPathIsOneChainFromTheRoot) {
    const PathFacts facts = PathFacts::Read(Base() + "/a/b/file");
    ASSERT_TRUE(facts.reached);
    ASSERT_EQ(facts.chains.size(), 1u);
    EXPECT_EQ(facts.chains[0].front().name, "/");
    EXPECT_EQ(facts.chains[0].front().kind, FileKind::Directory);
    EXPECT_EQ(Read("a/b/file"), std::vector<std::string>{"~ a:dir b:dir file:file"});
    EXPECT_EQ(facts.Final()->name, "file");
}

TEST_F(PathFactsTest, EveryLinkEndsAChainOfItsOwn) {
    // abs -> <dir>/a/rel -> b/file: three chains, each from "/".
    EXPECT_EQ(Read("abs"), (std::vector<std::string>{"~ abs:link", "~ a:dir rel:link",
                                                     "~ a:dir b:dir file:file"}));
    // A link in the middle of the way.
    EXPECT_EQ(Read("to-b/file"),
              (std::vector<std::string>{"~ to-b:link", "~ a:dir b:dir file:file"}));
}

// Neither "." nor ".." shows up as a step; ".." takes the last step off the chain. In
// "to-b/../rel" the link leads to a/b, ".." goes back to a, and rel is found there. Shortening the
// text first would look for rel beside to-b, where there is none.
TEST_F(PathFactsTest, DotDotGoesBackTheWayTheKernelCame) {
    EXPECT_EQ(Read("a/b/../b/./file"), std::vector<std::string>{"~ a:dir b:dir file:file"});
    // After a link, ".." leaves its target's folder, not the link's.
    EXPECT_EQ(Read("to-b/../rel"), (std::vector<std::string>{"~ to-b:link", "~ a:dir rel:link",
                                                             "~ a:dir b:dir file:file"}));
    // The parent of "/" is "/" itself, so the chain keeps its one step however many ".." follow.
    const PathFacts rootParent = PathFacts::Read("/../..");
    ASSERT_TRUE(rootParent.reached);
    EXPECT_EQ(Spell(rootParent.chains.back()), "/:dir");
}

TEST_F(PathFactsTest, ReportsOwnerGroupAndModeOfEachStep) {
    // The leading 1 is the sticky bit: the reported mode has to cover more than the nine
    // permission bits. chmod is not subject to the umask, so the modes are exact.
    ASSERT_EQ(::chmod((dir / "a").c_str(), 01777), 0);
    ASSERT_EQ(::chmod((dir / "a/b/file").c_str(), 0640), 0);
    const PathFacts facts = PathFacts::Read(Base() + "/a/b/file");
    const auto& chain = facts.chains.back();
    // The chain ends in a, b, file, which puts a third from the end.
    const StepFacts& a = chain[chain.size() - 3];
    EXPECT_EQ(a.name, "a");
    EXPECT_EQ(a.ownership.mode, 01777u);
    EXPECT_EQ(a.ownership.owner, ::geteuid());
    EXPECT_EQ(chain.back().ownership.mode, 0640u);
    EXPECT_EQ(chain.back().ownership.group, ::getegid());
}

TEST_F(PathFactsTest, WaysThatEndNowhereAreNotReached) {
    // A loop, a dangling link, a missing name, a file used as a folder (with ".." too), a relative
    // path and an empty one.
    for (const std::string& path :
         {Base() + "/loop", Base() + "/dangling", Base() + "/a/missing", Base() + "/a/b/file/more",
          Base() + "/a/b/file/..", std::string("a/b/file"), std::string()}) {
        const PathFacts facts = PathFacts::Read(path);
        EXPECT_FALSE(facts.reached) << path;
        EXPECT_EQ(facts.Final(), nullptr) << path;
    }
    // The loop stops after the kernel's 40 links.
    EXPECT_EQ(PathFacts::Read(Base() + "/loop").chains.size(), 41u);
}

TEST(AccountFactsTest, ReportsTheAccountAndItsPrimaryGroup) {
    const AccountFacts facts = AccountFacts::Read(::geteuid());
    // getpwuid returns storage that a later call may overwrite, so Read is called before it and
    // the record stays intact for the comparisons.
    const passwd* account = ::getpwuid(::geteuid()); // NOLINT(concurrency-mt-unsafe)
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(facts.name, account->pw_name);
    EXPECT_EQ(facts.primaryGroup, account->pw_gid);
    EXPECT_FALSE(facts.primaryGroupName.empty());
    // The group database usually doesn't list a user under their primary group, so the members
    // must also take in accounts that have it as their own.
    EXPECT_NE(std::find(facts.primaryMembers.begin(), facts.primaryMembers.end(), ::geteuid()),
              facts.primaryMembers.end());
}

// Kept once, but never handed to another user: a forked child that changes
// its user must not judge paths by its parent's account.
TEST(AccountFactsTest, ReadOnceKeepsTheFactsOfTheUserAsked) {
    const uid_t unknown = static_cast<uid_t>(4'000'000'000U);
    // The same user is asked for before and after another one. A cache that ignored the id would
    // give the wrong facts in the second round.
    for (const uid_t uid : {::geteuid(), unknown, ::geteuid()}) {
        const AccountFacts once = AccountFacts::ReadOnce(uid);
        const AccountFacts read = AccountFacts::Read(uid);
        EXPECT_EQ(once.uid, uid);
        EXPECT_EQ(once.name, read.name) << uid;
        EXPECT_EQ(once.primaryGroup, read.primaryGroup) << uid;
        EXPECT_EQ(once.primaryMembers, read.primaryMembers) << uid;
    }
}

// The group is absent rather than 0, since 0 is a real group, root's.
TEST(AccountFactsTest, UnknownAccountHasNoName) {
    const AccountFacts facts = AccountFacts::Read(static_cast<uid_t>(4'000'000'000U));
    EXPECT_EQ(facts.name, "");
    EXPECT_FALSE(facts.primaryGroup.has_value());
}

} // namespace
} // namespace zolt
