#include "launchlist/trust/PathTrust.hpp"

#include "support/MemoryTree.hpp"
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

// Accounts that know one account, and count how often they are read.
class OneAccount final : public Accounts {
public:
    explicit OneAccount(AccountFacts facts) : facts_(std::move(facts)) {}
    [[nodiscard]] AccountFacts Of(uid_t uid) const override {
        ++reads;
        return uid == facts_.uid ? facts_ : AccountFacts{uid, {}, std::nullopt, {}, {}, {}};
    }
    mutable int reads = 0;

private:
    AccountFacts facts_;
};

TEST_P(PrivateGroupTest, OnlyAGroupThatIsPlainlyTheUsersAlone) {
    const OneAccount accounts(GetParam().account);
    const PathTrust trust(UserFacts{GetParam().account.uid, &accounts});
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

// The way to a path, as the chains of steps a walk takes: each chain from "/"
// through its folders to a link, whose target the next chain spells; the last
// chain ends at what the path names. Unless reached, the path names nothing.
struct Way {
    std::vector<std::vector<StepFacts>> chains;
    bool reached = true;
};

struct TrustCase {
    const char* name;
    Way facts;
    // The answer of whichever question the suite asks: TrustsFile in one table, TrustsLastingFile
    // in the other.
    bool trusted;
};

void PrintTo(const TrustCase& c, std::ostream* os) {
    *os << c.name;
}

std::string PathOf(const std::vector<StepFacts>& chain) {
    std::string path;
    for (std::size_t s = 1; s < chain.size(); ++s) {
        path += "/" + chain[s].name;
    }
    return path.empty() ? "/" : path;
}

// A tree in memory that holds the way, and the path a walk takes along it.
struct WayTree {
    explicit WayTree(const Way& way) {
        for (std::size_t c = 0; c < way.chains.size(); ++c) {
            const std::vector<StepFacts>& chain = way.chains[c];
            tree.Add("/", chain.front().ownership);
            std::string path;
            for (std::size_t s = 1; s < chain.size(); ++s) {
                const StepFacts& step = chain[s];
                path += "/" + step.name;
                if (step.kind == FileKind::Directory) {
                    tree.Add(path + "/", step.ownership);
                } else if (step.kind == FileKind::Link) {
                    tree.AddLink(path, c + 1 < way.chains.size() ? PathOf(way.chains[c + 1]) : "",
                                 step.ownership);
                } else {
                    tree.Add(path, step.ownership);
                }
            }
        }
        if (!way.chains.empty()) {
            path = PathOf(way.chains.front()) + (way.reached ? "" : "-that-is-not-there");
        }
    }

    // Walks the way, judged by the rule for kMe.
    [[nodiscard]] Arrival Walk(PathTrust::Judge& judge, Wants wants = {}) const {
        return tree.Walk(path, judge, wants);
    }

    test::MemoryTree tree{test::MemoryTree::Style::Posix};
    std::string path;
};

class TrustsFileTest : public testing::TestWithParam<TrustCase> {};

// The rule as a walk's judge, step by step, ends at a file it holds only
// where nobody but the user and root can have put it or changed it.
TEST_P(TrustsFileTest, JudgesTheWholeWay) {
    const PathTrust trust(kMe, kMyGroup);
    PathTrust::Judge judge(trust);
    const WayTree way(GetParam().facts);
    EXPECT_EQ(judge.Holds(way.Walk(judge)), GetParam().trusted);
}

const StepFacts kRoot = Dir("/");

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
    PathTrust::Judge judge(trust);
    const WayTree way(GetParam().facts);
    const Arrival walk = way.Walk(judge);
    EXPECT_EQ(judge.Holds(walk) && judge.Lasting(walk), GetParam().trusted);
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
    const OneAccount accounts({kMe, "alice", kMyGroup, "alice", {}, {kMe}});
    const PathTrust trust(UserFacts{kMe, &accounts});
    PathTrust::Judge judge(trust);
    const auto holds = [&judge](const Way& way) { return judge.Holds(WayTree(way).Walk(judge)); };
    EXPECT_TRUE(holds({{{kRoot, Dir("me", kMe), File("tool", kMe)}}}));
    EXPECT_FALSE(holds({{{kRoot, Dir("me", kMe, 0777), File("tool", kMe)}}}));
    EXPECT_EQ(accounts.reads, 0);
    EXPECT_TRUE(holds({{{kRoot, Dir("me", kMe, 0775, kMyGroup), File("tool", kMe)}}}));
    EXPECT_FALSE(holds({{{kRoot, Dir("me", kMe, 0775, kShared), File("tool", kMe)}}}));
    EXPECT_EQ(trust.PrivateGroup(), kMyGroup);
    EXPECT_EQ(accounts.reads, 1);
    // No accounts to ask: no private group.
    EXPECT_EQ(PathTrust(UserFacts{kMe, nullptr}).PrivateGroup(), std::nullopt);
}

TEST(StandingTest, StandsInATrustedFolderAndJudgesWhatIsBelow) {
    const PathTrust trust(kMe, std::nullopt);
    PathTrust::Judge judge(trust);
    // Where a walk that lists the way's last folder stands, when it entered.
    const auto standing = [&judge](const Way& way) -> std::optional<PathTrust::Standing> {
        const Arrival walk = WayTree(way).Walk(judge, {.list = true});
        return judge.Entered(walk) ? std::optional(judge.In(walk.note())) : std::nullopt;
    };
    const auto root = standing({{{kRoot}}});
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(root->Holds({0, 0755}));
    const auto tmp = standing({{{kRoot, Dir("tmp", 0, 01777)}}});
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
    const auto own = tmp->Into({kMe, 0755});
    ASSERT_TRUE(own.has_value());
    EXPECT_FALSE(own->OthersMayAdd());
    EXPECT_FALSE(own->Lasting());
    EXPECT_FALSE(standing({{{kRoot, Dir("pub", 0, 0777)}}}).has_value());
    EXPECT_FALSE(standing({{{kRoot, File("file")}}}).has_value());
    EXPECT_FALSE(standing({{{kRoot, Dir("usr")}}, false}).has_value());
    // A way that a link leads back to the root.
    EXPECT_TRUE(standing({{{kRoot, Link("top")}, {kRoot}}}).has_value());
    EXPECT_FALSE(standing({{{Dir("/", 0, 0777)}}}).has_value());
    // A link in a folder others may add to hands that on: its target does not
    // last, though the folders it leads through would.
    const auto through = standing(
        {{{kRoot, Dir("tmp", 0, 01777), Link("link", kMe)}, {kRoot, Dir("usr"), Dir("share")}}});
    ASSERT_TRUE(through.has_value());
    EXPECT_FALSE(through->Lasting());
    EXPECT_TRUE(through->Closed());
}

} // namespace
} // namespace zolt
