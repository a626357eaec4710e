#pragma once

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zolt {

// What the account databases (passwd and group, through the system's name
// service) say of one user and of the user's primary group: enough to tell
// who else belongs to that group.
struct AccountFacts {
    uid_t uid = 0;
    // The account's name; "" when the account is unknown.
    std::string name;
    // The account's primary group; nothing when the account is unknown.
    std::optional<gid_t> primaryGroup;
    // That group's name; "" when the group is unknown.
    std::string primaryGroupName;
    // The names the group lists as its members.
    std::vector<std::string> listedMembers;
    // Every account whose primary group it is (the user included), as far
    // as the name service lists its accounts.
    std::vector<uid_t> primaryMembers;

    // The facts of uid on this system.
    [[nodiscard]] static AccountFacts Read(uid_t uid);
    // The same, read once for the life of the process: Read walks every
    // account the name service lists, and a start asks for the list, the
    // window module, the terminal helper and the first-run search alike.
    // Accounts do not change under a start; a different uid is read anew.
    [[nodiscard]] static AccountFacts ReadOnce(uid_t uid);
};

// Where the account facts of a user come from, read when a rule first needs
// them: reading them walks every account the name service lists.
class Accounts {
public:
    Accounts() = default;
    Accounts(const Accounts&) = default;
    Accounts& operator=(const Accounts&) = default;
    virtual ~Accounts() = default;
    [[nodiscard]] virtual AccountFacts Of(uid_t uid) const = 0;
};

// The system's name service, each user's facts read once for the life of the
// process (AccountFacts::ReadOnce).
class SystemAccounts final : public Accounts {
public:
    [[nodiscard]] AccountFacts Of(uid_t uid) const override { return AccountFacts::ReadOnce(uid); }
};

// The user a check is made for, and where that user's account facts are
// read when needed; none: the user has no private group to count.
struct UserFacts {
    uid_t uid = 0;
    const Accounts* accounts = nullptr;

    // The effective user of this process, whom the kernel judges every open
    // and exec by, with the system's accounts.
    [[nodiscard]] static UserFacts OfThisProcess();
};

} // namespace zolt
