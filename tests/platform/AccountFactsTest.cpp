/*
 * Compares what AccountFacts reports for a user id with the system's own account lookup, and
 * ReadOnce with a fresh Read. The ids are the user running the tests and one expected to have no
 * account, so the results depend on the user database of the machine.
 */
#include "platform/AccountFacts.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

namespace zolt {
namespace {

TEST(AccountFactsTest, ReportsTheAccountAndItsPrimaryGroup) {
    const AccountFacts facts = AccountFacts::Read(::geteuid());
    const passwd* account = ::getpwuid(::geteuid()); // NOLINT(concurrency-mt-unsafe)
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(facts.name, account->pw_name);
    EXPECT_EQ(facts.primaryGroup, account->pw_gid);
    EXPECT_FALSE(facts.primaryGroupName.empty());
    EXPECT_NE(std::find(facts.primaryMembers.begin(), facts.primaryMembers.end(), ::geteuid()),
              facts.primaryMembers.end());
}

// Kept once, but never handed to another user: a forked child that changes
// its user must not judge paths by its parent's account.
TEST(AccountFactsTest, ReadOnceKeepsTheFactsOfTheUserAsked) {
    const uid_t unknown = static_cast<uid_t>(4'000'000'000U);
    // The same user is asked before and after another one, so facts kept from one call and
    // returned for a different uid would fail in the second or third round.
    for (const uid_t uid : {::geteuid(), unknown, ::geteuid()}) {
        const AccountFacts once = AccountFacts::ReadOnce(uid);
        const AccountFacts read = AccountFacts::Read(uid);
        EXPECT_EQ(once.uid, uid);
        EXPECT_EQ(once.name, read.name) << uid;
        EXPECT_EQ(once.primaryGroup, read.primaryGroup) << uid;
        EXPECT_EQ(once.primaryMembers, read.primaryMembers) << uid;
    }
}

TEST(AccountFactsTest, UnknownAccountHasNoName) {
    const AccountFacts facts = AccountFacts::Read(static_cast<uid_t>(4'000'000'000U));
    EXPECT_EQ(facts.name, "");
    EXPECT_FALSE(facts.primaryGroup.has_value());
}

} // namespace
} // namespace zolt
