#include "platform/AccountFacts.hpp"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace zolt {

namespace {

constexpr std::size_t kFirstBuffer = 1024;
// A group with thousands of members needs a large record; past this, give up.
constexpr std::size_t kLargestBuffer = std::size_t{1} << 24;

// Calls lookup(buffer) with a growing buffer while it reports ERANGE; its
// result otherwise.
template <typename Lookup> int WithBuffer(std::vector<char>& buffer, Lookup&& lookup) {
    buffer.resize(kFirstBuffer);
    for (;;) {
        const int error = lookup(buffer);
        if (error != ERANGE || buffer.size() >= kLargestBuffer) {
            return error;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

AccountFacts AccountFacts::Read(uid_t uid) {
    AccountFacts facts;
    facts.uid = uid;
    std::vector<char> buffer;
    passwd account{};
    passwd* found = nullptr;
    if (WithBuffer(buffer,
                   [&](std::vector<char>& b) {
                       return ::getpwuid_r(uid, &account, b.data(), b.size(), &found);
                   }) != 0 ||
        found == nullptr) {
        return facts;
    }
    facts.name = account.pw_name;
    const gid_t gid = account.pw_gid;
    facts.primaryGroup = gid;

    group entry{};
    group* groupFound = nullptr;
    if (WithBuffer(buffer,
                   [&](std::vector<char>& b) {
                       return ::getgrgid_r(gid, &entry, b.data(), b.size(), &groupFound);
                   }) == 0 &&
        groupFound != nullptr) {
        facts.primaryGroupName = entry.gr_name;
        for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member) {
            facts.listedMembers.emplace_back(*member);
        }
    }

    // Nothing but a walk over every account tells whose primary group it is.
    // The walk's position is the name service's own state: this runs once, at
    // start-up, on the one thread that asks.
    ::setpwent(); // NOLINT(concurrency-mt-unsafe)
    for (;;) {
        passwd* next = nullptr;
        const int error = WithBuffer(buffer, [&](std::vector<char>& b) {
            // NOLINTNEXTLINE(concurrency-mt-unsafe)
            return ::getpwent_r(&account, b.data(), b.size(), &next);
        });
        if (error != 0 || next == nullptr) {
            break;
        }
        if (account.pw_gid == gid) {
            facts.primaryMembers.push_back(account.pw_uid);
        }
    }
    ::endpwent(); // NOLINT(concurrency-mt-unsafe)
    return facts;
}

AccountFacts AccountFacts::ReadOnce(uid_t uid) {
    // Asked on the one thread that does the start-up work, like Read.
    static std::optional<AccountFacts> last;
    if (!last || last->uid != uid) {
        last = Read(uid);
    }
    return *last;
}

UserFacts UserFacts::OfThisProcess() {
    static const SystemAccounts kSystem;
    return {::geteuid(), &kSystem};
}

} // namespace zolt
