#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathFacts.hpp"
#include "platform/PathWalk.hpp"

#include <functional>
#include <optional>
#include <sys/types.h>

namespace zolt {

// Whether nobody but a user and root can have put a file where it is or
// changed it since, judged over the whole path from facts:
// - every folder on the way, from "/" down to the one holding the file, is
//   owned by root or the user, and neither others nor its group may write it,
//   unless it is sticky (there, others cannot rename or replace what they do
//   not own, so the next step must belong to root or the user);
// - for every symbolic link on the way, the same holds of the folders that
//   lead to the link and of those its target leads through (a link itself
//   matters only in a sticky folder, where its owner could replace it);
// - the file is a regular file owned by root or the user, writable by
//   neither others nor its group.
// Group write counts as the user's own where the group is the user's private
// group: the user's primary group, named after the user, with no other member
// (Debian gives each user one, and a umask of 002 then makes the user's files
// group-writable). Any other group write refuses.
class PathTrust {
public:
    explicit PathTrust(uid_t user, std::optional<gid_t> privateGroup = std::nullopt);
    // For user, whose account facts account gives when first needed: only a
    // path with group write on its way needs them, and reading them walks
    // every account the name service knows.
    PathTrust(uid_t user, std::function<AccountFacts()> account);
    // For the user the facts name, the same way.
    explicit PathTrust(const UserFacts& user) : PathTrust(user.uid, user.account) {}

    // For the account the facts describe: its private group, if it has one.
    [[nodiscard]] static PathTrust ForAccount(const AccountFacts& account);

    [[nodiscard]] uid_t User() const { return user_; }
    // The user's private group, if the user has one.
    [[nodiscard]] std::optional<gid_t> PrivateGroup() const;

    // A walk down folders one step at a time, standing in a trusted folder.
    class Walk {
    public:
        // Standing in the sub-folder with these facts (links not followed):
        // nothing when it is not trusted.
        [[nodiscard]] std::optional<Walk> Into(const Ownership& folder) const;
        // Whether the regular file with these facts, here, is trusted.
        [[nodiscard]] bool Holds(const Ownership& file) const;
        // Whether a symbolic link with these facts, here, is trusted to stay
        // as it is (where it points is a question of its own).
        [[nodiscard]] bool Keeps(const Ownership& link) const;
        // Whether others may add names to this folder: it is sticky and open
        // to them, like /tmp.
        [[nodiscard]] bool OthersMayAdd() const { return othersMayAdd_; }
        // Whether nobody but the user and root can add a name here. In a
        // sticky folder open to others, a name that is free, or is freed
        // later (a reboot empties /tmp), can be taken by anyone.
        [[nodiscard]] bool Closed() const { return !othersMayAdd_; }
        // Whether no folder from "/" down to this one, this one included,
        // lets others add names. Where one does, a name freed there (a reboot
        // empties /tmp) can be taken by anyone, so a path kept for later
        // starts must not lead through it.
        [[nodiscard]] bool Lasting() const { return lasting_; }

    private:
        friend class PathTrust;
        Walk(const PathTrust& trust, bool othersMayAdd, bool lastingAbove)
            : trust_(&trust), othersMayAdd_(othersMayAdd), lasting_(lastingAbove && !othersMayAdd) {
        }
        const PathTrust* trust_;
        // The folder is sticky and others may add to it.
        bool othersMayAdd_;
        bool lasting_;
    };

    // This rule as the judge of a walk down a path (PathWalk): "/", each
    // folder and each link on the way are judged as TrustsFile judges them,
    // so the walk goes only where TrustsFile would look. Refers to the trust.
    class Judge final : public StepJudge {
    public:
        explicit Judge(const PathTrust& trust) : trust_(&trust) {}
        [[nodiscard]] std::optional<Note> Root(const StepFacts& root) override;
        [[nodiscard]] std::optional<Note> Folder(Note in, const StepFacts& folder) override;
        [[nodiscard]] bool Link(Note in, const StepFacts& link) override;
        // The walk standing in the folder a note names.
        [[nodiscard]] Walk In(Note note) const;
        // Whether the walk reached a regular file this rule trusts.
        [[nodiscard]] bool Holds(const PathWalk& walk) const;

    private:
        const PathTrust* trust_;
    };

    // A walk standing in the folder the facts lead to, when that folder and
    // every step to it are trusted. The walk refers to this value.
    [[nodiscard]] std::optional<Walk> IntoFolder(const PathFacts& folder) const;
    // Whether the facts lead to a trusted regular file (see above).
    [[nodiscard]] bool TrustsFile(const PathFacts& file) const;
    // Whether they lead to a trusted regular file by a way that is Lasting
    // (see Walk), the ways of links included: a path to keep for later.
    [[nodiscard]] bool TrustsLastingFile(const PathFacts& file) const;

private:
    [[nodiscard]] bool OwnedByUserOrRoot(const Ownership& item) const;
    [[nodiscard]] bool WritableByOwnersOnly(const Ownership& item) const;
    // Walks every chain of facts but the final step; the walk standing in the
    // folder that holds it (above the root when the way ends at the root).
    [[nodiscard]] std::optional<Walk> ToFinalFolder(const PathFacts& facts) const;

    uid_t user_;
    // Gives the account facts the private group comes from, until they are read.
    mutable std::function<AccountFacts()> account_;
    mutable std::optional<gid_t> privateGroup_;
};

} // namespace zolt
