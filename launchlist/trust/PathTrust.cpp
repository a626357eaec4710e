#include "launchlist/trust/PathTrust.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace zolt {

namespace {

// Only a group that is plainly the user's alone: named after the user, so an
// administrator meant it so, and with nobody else in it today. A shared group
// with one member would hand that user's programs to whoever joins it next.
std::optional<gid_t> PrivateGroupOf(const AccountFacts& account) {
    const bool onlyTheUser =
        account.primaryGroup && !account.name.empty() && account.primaryGroupName == account.name &&
        std::all_of(account.listedMembers.begin(), account.listedMembers.end(),
                    [&](const std::string& member) { return member == account.name; }) &&
        std::all_of(account.primaryMembers.begin(), account.primaryMembers.end(),
                    [&](uid_t member) { return member == account.uid; });
    return onlyTheUser ? account.primaryGroup : std::nullopt;
}

} // namespace

PathTrust::PathTrust(uid_t user, std::optional<gid_t> privateGroup)
    : user_(user), privateGroup_(privateGroup) {}

PathTrust::PathTrust(uid_t user, std::function<AccountFacts()> account)
    : user_(user), account_(std::move(account)) {}

PathTrust PathTrust::ForAccount(const AccountFacts& account) {
    return PathTrust(account.uid, PrivateGroupOf(account));
}

std::optional<gid_t> PathTrust::PrivateGroup() const {
    if (account_) {
        privateGroup_ = PrivateGroupOf(account_());
        account_ = nullptr;
    }
    return privateGroup_;
}

bool PathTrust::OwnedByUserOrRoot(const Ownership& item) const {
    return item.owner == 0 || item.owner == user_;
}

bool PathTrust::WritableByOwnersOnly(const Ownership& item) const {
    if ((item.mode & S_IWOTH) != 0) {
        return false;
    }
    if ((item.mode & S_IWGRP) == 0) {
        return true;
    }
    const std::optional<gid_t> own = PrivateGroup();
    return own && item.group == *own;
}

std::optional<PathTrust::Walk> PathTrust::Walk::Into(const Ownership& folder) const {
    if (!trust_->OwnedByUserOrRoot(folder)) {
        return std::nullopt;
    }
    if (trust_->WritableByOwnersOnly(folder)) {
        return Walk(*trust_, false, lasting_);
    }
    if ((folder.mode & S_ISVTX) != 0) {
        return Walk(*trust_, true, lasting_);
    }
    return std::nullopt;
}

bool PathTrust::Walk::Holds(const Ownership& file) const {
    // The owner check also covers a sticky folder's demand on its next step.
    return trust_->OwnedByUserOrRoot(file) && trust_->WritableByOwnersOnly(file);
}

bool PathTrust::Walk::Keeps(const Ownership& link) const {
    // Only the folder can change a link, so the folder's trust decides;
    // in a sticky open folder so does the link's owner.
    return !othersMayAdd_ || trust_->OwnedByUserOrRoot(link);
}

std::optional<PathTrust::Walk> PathTrust::ToFinalFolder(const PathFacts& facts) const {
    if (!facts.reached || facts.chains.empty()) {
        return std::nullopt;
    }
    std::optional<Walk> walk;
    // A link's target is only as lasting as the way to the link.
    bool lasting = true;
    for (std::size_t c = 0; c < facts.chains.size(); ++c) {
        const auto& chain = facts.chains[c];
        if (chain.empty() || chain.front().kind != FileKind::Directory) {
            return std::nullopt;
        }
        const bool last = c + 1 == facts.chains.size();
        // The root has nothing above it to ask: it is judged as a folder
        // entered from a trusted one.
        const Walk aboveRoot(*this, false, lasting);
        if (last && chain.size() == 1) {
            return aboveRoot; // the way ends at the root itself
        }
        walk = aboveRoot.Into(chain.front().ownership);
        for (std::size_t s = 1; walk && s + 1 < chain.size(); ++s) {
            if (chain[s].kind != FileKind::Directory) {
                return std::nullopt;
            }
            walk = walk->Into(chain[s].ownership);
        }
        if (!walk) {
            return std::nullopt;
        }
        if (!last && (chain.size() < 2 || chain.back().kind != FileKind::Link ||
                      !walk->Keeps(chain.back().ownership))) {
            return std::nullopt;
        }
        lasting = walk->Lasting();
    }
    return walk;
}

std::optional<PathTrust::Walk> PathTrust::IntoFolder(const PathFacts& folder) const {
    const StepFacts* final = folder.Final();
    if (final == nullptr || final->kind != FileKind::Directory) {
        return std::nullopt;
    }
    const auto walk = ToFinalFolder(folder);
    return walk ? walk->Into(final->ownership) : std::nullopt;
}

bool PathTrust::TrustsFile(const PathFacts& file) const {
    const StepFacts* final = file.Final();
    if (final == nullptr || final->kind != FileKind::Regular) {
        return false;
    }
    const auto walk = ToFinalFolder(file);
    return walk && walk->Holds(final->ownership);
}

bool PathTrust::TrustsLastingFile(const PathFacts& file) const {
    const StepFacts* final = file.Final();
    if (final == nullptr || final->kind != FileKind::Regular) {
        return false;
    }
    const auto walk = ToFinalFolder(file);
    return walk && walk->Lasting() && walk->Holds(final->ownership);
}

namespace {

// A note holds the two facts a walk carries from folder to folder.
constexpr StepJudge::Note kOthersMayAdd = 1;
constexpr StepJudge::Note kLasting = 2;

StepJudge::Note NoteOf(const PathTrust::Walk& walk) {
    return (walk.OthersMayAdd() ? kOthersMayAdd : 0) | (walk.Lasting() ? kLasting : 0);
}

} // namespace

PathTrust::Walk PathTrust::Judge::In(Note note) const {
    return Walk(*trust_, (note & kOthersMayAdd) != 0, (note & kLasting) != 0);
}

std::optional<StepJudge::Note> PathTrust::Judge::Root(const StepFacts& root) {
    // As in TrustsFile: the root is judged as a folder entered from a trusted one.
    const auto walk = Walk(*trust_, false, true).Into(root.ownership);
    return walk ? std::optional(NoteOf(*walk)) : std::nullopt;
}

std::optional<StepJudge::Note> PathTrust::Judge::Folder(Note in, const StepFacts& folder) {
    const auto walk = In(in).Into(folder.ownership);
    return walk ? std::optional(NoteOf(*walk)) : std::nullopt;
}

bool PathTrust::Judge::Link(Note in, const StepFacts& link) {
    return In(in).Keeps(link.ownership);
}

bool PathTrust::Judge::Holds(const PathWalk& walk) const {
    return walk.end == PathWalk::End::Reached && walk.facts.kind == FileKind::Regular &&
           In(walk.note).Holds(walk.facts.ownership);
}

} // namespace zolt
