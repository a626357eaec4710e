/*
 * Runs PathTrust against owners, modes and groups written by hand as StepFacts. The chains of
 * steps in a PathFacts give the whole way to a file, one chain for each link followed plus one for
 * the target. One table of cases is judged twice, once on the whole way and once step by step
 * through Replay, and both must agree. A second table asks the stricter question of whether a path
 * may be kept. The remaining tests cover which group counts as private, when the account is read,
 * and positions taken folder by folder.
 */
#include "launchlist/trust/PathTrust.hpp"

#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace zolt {
namespace {

// Owner and group 0 are the defaults of the builders below, so kOther is the owner that is neither
// root nor the user, and kShared the group that is not the user's own.
constexpr uid_t kMe = 1000;
constexpr uid_t kOther = 2000;
constexpr gid_t kMyGroup = 1000;
constexpr gid_t kShared = 100;

struct GroupCase {
    const char* name;
    // In order: user ID, user name, primary group, that group's name, its listed members, and the
    // accounts that have it as primary group.
    AccountFacts account;
    // Empty when no group may be taken for the user's alone.
    std::optional<gid_t> privateGroup;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// GroupCase. Without it a failure would print the raw bytes of the case.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.name;
}

class PrivateGroupTest : public testing::TestWithParam<GroupCase> {};

TEST_P(PrivateGroupTest, OnlyAGroupThatIsPlainlyTheUsersAlone) {
    const PathTrust trust = PathTrust::ForAccount(GetParam().account);
    EXPECT_EQ(trust.User(), GetParam().account.uid);
    EXPECT_EQ(trust.PrivateGroup(), GetParam().privateGroup);
}

// The first two rows pass: the group bears the user's name and lists nobody, or only the user.
// Each later row breaks one condition, and one is enough. In anotherAccountsPrimaryGroup the
// member list is empty, yet account 2000 has the group as its primary one, so it could write as
// well.
INSTANTIATE_TEST_SUITE_P(
    Table, PrivateGroupTest,
    testing::Values(
        GroupCase{"usersOwnGroup", {kMe, "alice", kMyGroup, "alice", {}, {kMe}}, kMyGroup},
        GroupCase{"listsTheUserToo", {kMe, "alice", kMyGroup, "alice", {"alice"}, {kMe}}, kMyGroup},
        GroupCase{"namedOtherwise", {kMe, "alice", kShared, "users", {}, {kMe}}, std::nullopt},
        GroupCase{
            "listsSomeoneElse", {kMe, "alice", kMyGroup, "alice", {"bob"}, {kMe}}, std::nullopt},
        GroupCase{"anotherAccountsPrimaryGroup",
                  {kMe, "alice", kMyGroup, "alice", {}, {kMe, kOther}},
                  std::nullopt},
        GroupCase{"unknownGroup", {kMe, "alice", kMyGroup, "", {}, {kMe}}, std::nullopt},
        GroupCase{"unknownAccount", {kMe, "", std::nullopt, "", {}, {}}, std::nullopt}),
    test::CaseName{});

// Facts written by hand: "/" and the folders below it, each a step.
StepFacts Dir(const char* name, uid_t owner = 0, mode_t mode = 0755, gid_t group = 0) {
    // The defaults, root's with mode 0755, let nobody but root write, so a case spells out only
    // the owner, mode or group it is about.
    return {name, FileKind::Directory, {owner, mode, group}};
}
StepFacts File(const char* name, uid_t owner = 0, mode_t mode = 0755, gid_t group = 0) {
    return {name, FileKind::Regular, {owner, mode, group}};
}
StepFacts Link(const char* name, uid_t owner = 0) {
    // Linux reports 0777 for symbolic links. The rows with links that expect true therefore also
    // show that a link's own write bits are not held against it.
    return {name, FileKind::Link, {owner, 0777, 0}};
}

struct TrustCase {
    const char* name;
    // Braces nest as list of chains, chain, step, followed by the flag that tells whether the walk
    // reached the end.
    PathFacts facts;
    // The answer of whichever question the suite asks: TrustsFile in one table, TrustsLastingFile
    // in the other.
    bool trusted;
};

void PrintTo(const TrustCase& c, std::ostream* os) {
    *os << c.name;
}

class TrustsFileTest : public testing::TestWithParam<TrustCase> {};

TEST_P(TrustsFileTest, JudgesTheWholeWay) {
    const PathTrust trust(kMe, kMyGroup);
    EXPECT_EQ(trust.TrustsFile(GetParam().facts), GetParam().trusted);
}

const StepFacts kRoot = Dir("/");

// The steps of facts handed to judge as a walk takes them: each chain from
// "/" through its folders to its link, the last one to what the path names.
PathWalk Replay(const PathFacts& facts, StepJudge& judge) {
    // Keeps its default end unless a branch below sets another. With no chains at all the loop
    // never runs and this value is returned as it is.
    PathWalk walk;
    if (!facts.reached) {
        return walk; // Blocked
    }
    for (std::size_t c = 0; c < facts.chains.size(); ++c) {
        const std::vector<StepFacts>& chain = facts.chains[c];
        // Each chain starts over at its own "/", so the note of the chain before is not carried
        // on. The chain must not be empty, because front() is read unchecked.
        std::optional<StepJudge::Note> note = judge.Root(chain.front());
        for (std::size_t s = 1; note && s < chain.size(); ++s) {
            // For the chains "/", apps, x and "/", data, y, good: apps goes to Folder, x to Link
            // because another chain follows, then data and y to Folder, and good becomes the
            // result.
            if (s + 1 < chain.size()) {
                note = judge.Folder(*note, chain[s]);
            } else if (c + 1 < facts.chains.size()) {
                // A link only passes or fails, so an accepted one leaves the note unchanged. A
                // refused one empties it, which ends the inner loop.
                note = judge.Link(*note, chain[s]) ? note : std::nullopt;
            } else {
                // The last step is not judged here. Its facts travel with the note of the folder
                // it lies in, and Holds decides on both.
                walk.end = PathWalk::End::Reached;
                walk.note = *note;
                walk.facts = chain[s];
                return walk;
            }
        }
        // Has to come before the next chain: its call to Root would overwrite the empty note and
        // the refusal would be forgotten.
        if (!note) {
            walk.end = PathWalk::End::Refused;
            return walk;
        }
    }
    // Reached with a chain of "/" alone, where no step is left to be the target, and with no
    // chains.
    return walk;
}

// The rule as a walk's judge, step by step, gives the verdict it gives on
// the whole way at once.
TEST_P(TrustsFileTest, AWalkItJudgesEndsAtTheSameVerdict) {
    const PathTrust trust(kMe, kMyGroup);
    PathTrust::Judge judge(trust);
    // The argument is evaluated first, so the judge has seen every step Replay hands it before it
    // is asked for the verdict.
    EXPECT_EQ(judge.Holds(Replay(GetParam().facts, judge)), GetParam().trusted);
}

// The sticky rows turn on mode 01777: anyone may add a name, but only the owner of an entry or of
// the folder may replace it. The user's own folder below tmp passes, while a file or link of user
// 2000 there fails. The same foreign link passes in apps, which only root may write. Mode 0775
// passes with group 1000 and fails with group 100, and 0777 fails even with the private group.
INSTANTIATE_TEST_SUITE_P(
    Table, TrustsFileTest,
    testing::Values(
        TrustCase{"rootsProgram", {{{kRoot, Dir("usr"), Dir("bin"), File("tool")}}, true}, true},
        TrustCase{"ownProgramInOwnFolders",
                  {{{kRoot, Dir("home"), Dir("me", kMe, 0700), File("tool", kMe, 0700)}}, true},
                  true},
        TrustCase{"openRootAbove", {{{Dir("/", 0, 0777), Dir("usr"), File("tool")}}, true}, false},
        TrustCase{"foreignFolderAbove",
                  {{{kRoot, Dir("srv", kOther), Dir("tools"), File("tool")}}, true},
                  false},
        TrustCase{"stickyFolderThenOwnFolder",
                  {{{kRoot, Dir("tmp", 0, 01777), Dir("x", kMe), File("tool", kMe)}}, true},
                  true},
        TrustCase{"stickyFolderThenForeignFile",
                  {{{kRoot, Dir("tmp", 0, 01777), File("tool", kOther)}}, true},
                  false},
        TrustCase{
            "privateGroupMayWriteFolderAndFile",
            {{{kRoot, Dir("me", kMe, 0775, kMyGroup), File("tool", kMe, 0775, kMyGroup)}}, true},
            true},
        TrustCase{"sharedGroupMayWriteFile",
                  {{{kRoot, Dir("me", kMe), File("tool", kMe, 0775, kShared)}}, true},
                  false},
        TrustCase{"othersMayWriteDespitePrivateGroup",
                  {{{kRoot, Dir("me", kMe, 0777, kMyGroup), File("tool", kMe)}}, true},
                  false},
        TrustCase{"linkChainAllTrusted",
                  {{{kRoot, Dir("apps"), Link("x", kOther)},
                    {kRoot, Dir("data"), Dir("y"), File("good")}},
                   true},
                  true},
        TrustCase{"linkInStickyFolderOfAnotherUser",
                  {{{kRoot, Dir("apps"), Link("x")},
                    {kRoot, Dir("tmp", 0, 01777), Link("link", kOther)},
                    {kRoot, Dir("data"), File("good")}},
                   true},
                  false},
        TrustCase{
            "ownLinkInStickyFolder",
            {{{kRoot, Dir("tmp", 0, 01777), Link("link", kMe)}, {kRoot, Dir("data"), File("good")}},
             true},
            true},
        TrustCase{"targetBelowAnOpenFolder",
                  {{{kRoot, Dir("apps"), Link("x")},
                    {kRoot, Dir("pub", 0, 0777), Dir("y"), File("good")}},
                   true},
                  false},
        TrustCase{"notReached", {{{kRoot, Dir("usr"), File("tool")}}, false}, false},
        TrustCase{"aFolder", {{{kRoot, Dir("usr"), Dir("bin")}}, true}, false},
        TrustCase{"theRoot", {{{kRoot}}, true}, false}, TrustCase{"noChains", {{}, true}, false}),
    test::CaseName{});

class TrustsLastingFileTest : public testing::TestWithParam<TrustCase> {};

// A path kept for later starts: trusted, and no name on its way, nor on the
// ways of its links, lies in a folder others may add to.
TEST_P(TrustsLastingFileTest, JudgesWhetherEveryNameStays) {
    const PathTrust trust(kMe, kMyGroup);
    EXPECT_EQ(trust.TrustsLastingFile(GetParam().facts), GetParam().trusted);
}

// stickyFolderThenOwnFolder and ownLinkInStickyFolder are trusted in the table above and refused
// here, since others may add names to a 01777 folder. The sticky bit alone is no reason: 01755 and
// 01775 with the private group pass, as nobody else can write there.
INSTANTIATE_TEST_SUITE_P(
    Table, TrustsLastingFileTest,
    testing::Values(
        TrustCase{"rootsProgram", {{{kRoot, Dir("usr"), Dir("bin"), File("tool")}}, true}, true},
        TrustCase{"stickyFolderThenOwnFolder",
                  {{{kRoot, Dir("tmp", 0, 01777), Dir("x", kMe), File("tool", kMe)}}, true},
                  false},
        TrustCase{"stickyFolderThenOwnFile",
                  {{{kRoot, Dir("tmp", 0, 01777), File("tool", kMe)}}, true},
                  false},
        TrustCase{"stickyFolderOnlyTheUserMayWrite",
                  {{{kRoot, Dir("me", kMe, 01755), File("tool", kMe)}}, true},
                  true},
        TrustCase{"stickyFolderOnlyThePrivateGroupMayWrite",
                  {{{kRoot, Dir("me", kMe, 01775, kMyGroup), File("tool", kMe)}}, true},
                  true},
        TrustCase{
            "ownLinkInStickyFolder",
            {{{kRoot, Dir("tmp", 0, 01777), Link("link", kMe)}, {kRoot, Dir("data"), File("good")}},
             true},
            false},
        TrustCase{"linkTargetThroughStickyFolder",
                  {{{kRoot, Dir("apps"), Link("x")},
                    {kRoot, Dir("tmp", 0, 01777), Dir("x", kMe), File("tool", kMe)}},
                   true},
                  false},
        TrustCase{"linkChainAllLasting",
                  {{{kRoot, Dir("apps"), Link("x", kOther)},
                    {kRoot, Dir("data"), Dir("y"), File("good")}},
                   true},
                  true},
        TrustCase{"notTrusted",
                  {{{kRoot, Dir("srv", kOther), Dir("tools"), File("tool")}}, true},
                  false}),
    test::CaseName{});

// Reading the account walks every account the name service knows: only a
// path with group write on its way pays for it, and only once.
TEST(PathTrustAccountTest, ReadsTheAccountOnlyForGroupWriteAndOnce) {
    int reads = 0;
    // The account comes from a callback, so the counter shows when it is read.
    const PathTrust trust(kMe, [&reads] {
        ++reads;
        return AccountFacts{kMe, "alice", kMyGroup, "alice", {}, {kMe}};
    });
    EXPECT_TRUE(trust.TrustsFile({{{kRoot, Dir("me", kMe), File("tool", kMe)}}, true}));
    // Mode 0777 has the group bit set too, yet the count stays 0: write access for others settles
    // the answer without asking whose group it is.
    EXPECT_FALSE(trust.TrustsFile({{{kRoot, Dir("me", kMe, 0777), File("tool", kMe)}}, true}));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(
        trust.TrustsFile({{{kRoot, Dir("me", kMe, 0775, kMyGroup), File("tool", kMe)}}, true}));
    EXPECT_FALSE(
        trust.TrustsFile({{{kRoot, Dir("me", kMe, 0775, kShared), File("tool", kMe)}}, true}));
    // Two paths with group write and this direct question share one reading, so the answer must be
    // kept after the first.
    EXPECT_EQ(trust.PrivateGroup(), kMyGroup);
    EXPECT_EQ(reads, 1);
}

TEST(IntoFolderTest, StandsInATrustedFolderAndJudgesWhatIsBelow) {
    const PathTrust trust(kMe);
    const auto root = trust.IntoFolder({{{kRoot}}, true});
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(root->Holds({0, 0755}));
    // A sticky folder open to all may be entered, unlike the plain 0777 folder further down.
    const auto tmp = trust.IntoFolder({{{kRoot, Dir("tmp", 0, 01777)}}, true});
    ASSERT_TRUE(tmp.has_value());
    EXPECT_FALSE(tmp->Keeps({kOther, 0777})) << "others may replace their own link";
    EXPECT_TRUE(tmp->Keeps({kMe, 0777}));
    EXPECT_TRUE(root->Keeps({kOther, 0777})) << "only the folder could change it";
    EXPECT_FALSE(tmp->Into({kOther, 0755}).has_value());
    // Others may add names to /tmp: nothing below it lasts.
    EXPECT_TRUE(tmp->OthersMayAdd());
    EXPECT_FALSE(tmp->Lasting());
    EXPECT_FALSE(root->OthersMayAdd());
    EXPECT_TRUE(root->Lasting());
    // The folder itself is closed to others, but what it inherits from tmp stays: the name leading
    // to it lies where others may add, so it is not lasting.
    const auto own = tmp->Into({kMe, 0755});
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->OthersMayAdd());
    EXPECT_FALSE(own->Lasting());
    // Three ways to get no position: a folder others may write without the sticky bit, an end that
    // is no folder, and a walk that did not arrive.
    EXPECT_FALSE(trust.IntoFolder({{{kRoot, Dir("pub", 0, 0777)}}, true}).has_value());
    EXPECT_FALSE(trust.IntoFolder({{{kRoot, File("file")}}, true}).has_value());
    EXPECT_FALSE(trust.IntoFolder({{{kRoot, Dir("usr")}}, false}).has_value());
    // A way that a link leads back to the root.
    EXPECT_TRUE(trust.IntoFolder({{{kRoot, Link("top")}, {kRoot}}, true}).has_value());
    EXPECT_FALSE(trust.IntoFolder({{{Dir("/", 0, 0777)}}, true}).has_value());
}

} // namespace
} // namespace zolt
