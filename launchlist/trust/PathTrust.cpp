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

// A note holds the two facts a walk carries from folder to folder.
constexpr StepJudge::Note kOthersMayAdd = 1;
constexpr StepJudge::Note kLasting = 2;

} // namespace

std::optional<gid_t> PathTrust::PrivateGroup() const {
    if (!groupRead_) {
        groupRead_ = true;
        if (accounts_ != nullptr) {
            privateGroup_ = PrivateGroupOf(accounts_->Of(user_));
        }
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

std::optional<PathTrust::Standing> PathTrust::Standing::Into(const Ownership& folder) const {
    if (!trust_->OwnedByUserOrRoot(folder)) {
        return std::nullopt;
    }
    if (trust_->WritableByOwnersOnly(folder)) {
        return Standing(*trust_, false, lasting_);
    }
    if ((folder.mode & S_ISVTX) != 0) {
        return Standing(*trust_, true, lasting_);
    }
    return std::nullopt;
}

bool PathTrust::Standing::Holds(const Ownership& file) const {
    // The owner check also covers a sticky folder's demand on its next step.
    return trust_->OwnedByUserOrRoot(file) && trust_->WritableByOwnersOnly(file);
}

bool PathTrust::Standing::Keeps(const Ownership& link) const {
    // Only the folder can change a link, so the folder's trust decides;
    // in a sticky open folder so does the link's owner.
    return !othersMayAdd_ || trust_->OwnedByUserOrRoot(link);
}

namespace {

StepJudge::Note NoteOf(const PathTrust::Standing& standing) {
    return (standing.OthersMayAdd() ? kOthersMayAdd : 0) | (standing.Lasting() ? kLasting : 0);
}

} // namespace

PathTrust::Standing PathTrust::Judge::In(Note note) const {
    return Standing(*trust_, (note & kOthersMayAdd) != 0, (note & kLasting) != 0);
}

std::optional<StepJudge::Note> PathTrust::Judge::Root(const StepFacts& root) {
    // The root has nothing above it to ask: it is judged as a folder entered
    // from a trusted one.
    const auto standing = Standing(*trust_, false, true).Into(root.ownership);
    return standing ? std::optional(NoteOf(*standing)) : std::nullopt;
}

std::optional<StepJudge::Note> PathTrust::Judge::Folder(Note in, const StepFacts& folder) {
    const auto standing = In(in).Into(folder.ownership);
    return standing ? std::optional(NoteOf(*standing)) : std::nullopt;
}

std::optional<StepJudge::Note> PathTrust::Judge::Link(Note in, const StepFacts& link) {
    // What the link hands on: whether the way to it lasts.
    return In(in).Keeps(link.ownership) ? std::optional(in & kLasting) : std::nullopt;
}

StepJudge::Note PathTrust::Judge::Onward(Note through, Note folder) {
    // A link's target is only as lasting as the way to the link.
    return (through & kLasting) != 0 ? folder : folder & ~kLasting;
}

bool PathTrust::Judge::Holds(const Arrival& walk) const {
    return walk.end() == Arrival::End::Reached && !walk.entered() &&
           walk.facts().kind == FileKind::Regular && In(walk.note()).Holds(walk.facts().ownership);
}

bool PathTrust::Judge::Entered(const Arrival& walk) const {
    return walk.end() == Arrival::End::Reached && walk.entered() &&
           walk.facts().kind == FileKind::Directory;
}

bool PathTrust::Judge::Lasting(const Arrival& walk) const {
    return In(walk.note()).Lasting();
}

} // namespace zolt
