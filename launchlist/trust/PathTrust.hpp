#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"

#include <optional>
#include <sys/types.h>

namespace zolt {

// Whether nobody but a user and root can have put a file where it is or
// changed it since, judged over the whole way to it, step by step as a walk
// goes (Judge):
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
    // For the user, whose account facts are read when first needed: only a
    // way with group write on it needs them, and reading them walks every
    // account the name service knows. No accounts: no private group.
    explicit PathTrust(const UserFacts& user) : user_(user.uid), accounts_(user.accounts) {}
    // For a user whose private group is known already.
    PathTrust(uid_t user, std::optional<gid_t> privateGroup)
        : user_(user), privateGroup_(privateGroup), groupRead_(true) {}

    [[nodiscard]] uid_t User() const { return user_; }
    // The user's private group, if the user has one.
    [[nodiscard]] std::optional<gid_t> PrivateGroup() const;

    // Where a walk stands: in a folder it was let into.
    class Standing {
    public:
        // Standing in the sub-folder with these facts (links not followed):
        // nothing when it is not trusted.
        [[nodiscard]] std::optional<Standing> Into(const Ownership& folder) const;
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
        // Whether no folder on the way here, this one included, lets others
        // add names, nor any folder on the way to a link the way followed.
        // Where one does, a name freed there (a reboot empties /tmp) can be
        // taken by anyone, so a path kept for later starts must not lead
        // through it.
        [[nodiscard]] bool Lasting() const { return lasting_; }

    private:
        friend class PathTrust;
        Standing(const PathTrust& trust, bool othersMayAdd, bool lastingAbove)
            : trust_(&trust), othersMayAdd_(othersMayAdd), lasting_(lastingAbove && !othersMayAdd) {
        }
        const PathTrust* trust_;
        bool othersMayAdd_;
        bool lasting_;
    };

    // This rule as the judge of a walk: "/", each folder and each link on
    // the way are judged as above, so the walk goes only where the rule
    // trusts the way; the note on each folder holds its Standing, and a link
    // hands on whether the way to it was Lasting. Refers to the trust.
    class Judge final : public StepJudge {
    public:
        explicit Judge(const PathTrust& trust) : trust_(&trust) {}
        [[nodiscard]] std::optional<Note> Root(const StepFacts& root) override;
        [[nodiscard]] std::optional<Note> Folder(Note in, const StepFacts& folder) override;
        [[nodiscard]] std::optional<Note> Link(Note in, const StepFacts& link) override;
        [[nodiscard]] Note Onward(Note through, Note folder) override;

        // Where the walk stood, in the folder a note names.
        [[nodiscard]] Standing In(Note note) const;
        // Whether the walk reached a regular file this rule trusts.
        [[nodiscard]] bool Holds(const Arrival& walk) const;
        // Whether the walk went into the folder it reached, trusted (every
        // folder the rule lets a walk into is).
        [[nodiscard]] bool Entered(const Arrival& walk) const;
        // Whether the way the walk went is Lasting (see Standing).
        [[nodiscard]] bool Lasting(const Arrival& walk) const;

    private:
        const PathTrust* trust_;
    };

private:
    [[nodiscard]] bool OwnedByUserOrRoot(const Ownership& item) const;
    [[nodiscard]] bool WritableByOwnersOnly(const Ownership& item) const;

    uid_t user_;
    const Accounts* accounts_ = nullptr;
    mutable std::optional<gid_t> privateGroup_;
    mutable bool groupRead_ = false;
};

} // namespace zolt
