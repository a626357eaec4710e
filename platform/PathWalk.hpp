#pragma once

#include "platform/FileFacts.hpp"
#include "platform/UniqueFd.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// The rule a walk down a path is handed: asked at "/", at each folder and at
// each link whether the walk may go on. It keeps a note of each folder it
// lets the walk enter, and gets that note back with every question asked in
// that folder. A judge keeps nothing between questions: the notes are its
// whole memory of a walk, so one judge may serve any number of walks.
class StepJudge {
public:
    using Note = std::uint32_t;

    StepJudge() = default;
    StepJudge(const StepJudge&) = default;
    StepJudge& operator=(const StepJudge&) = default;
    virtual ~StepJudge() = default;

    // The root, where every walk and every absolute link starts: entered
    // when a note comes back.
    [[nodiscard]] virtual std::optional<Note> Root(const StepFacts& root) = 0;
    // A folder in the folder noted in: entered when a note comes back.
    [[nodiscard]] virtual std::optional<Note> Folder(Note in, const StepFacts& folder) = 0;
    // A symbolic link in the folder noted in: followed when a note comes
    // back. That note is what the way through the link hands on: once it is
    // followed, every folder the walk may still go back to, and the one its
    // target starts in, is noted anew as Onward(through, its note).
    [[nodiscard]] virtual std::optional<Note> Link(Note in, const StepFacts& link) = 0;
    [[nodiscard]] virtual Note Onward(Note /*through*/, Note folder) { return folder; }
};

// Lets a walk go wherever the kernel's own resolution would: for a look that
// decides nothing about who could have put a file there (a drawn entry the
// user listed, a PATH lookup of it, the program's own file).
class FollowAll final : public StepJudge {
public:
    [[nodiscard]] std::optional<Note> Root(const StepFacts&) override { return 0; }
    [[nodiscard]] std::optional<Note> Folder(Note, const StepFacts&) override { return 0; }
    [[nodiscard]] std::optional<Note> Link(Note, const StepFacts&) override { return 0; }
};

// What a walk is asked for beyond the facts of where it ends.
struct Wants {
    // A regular file at the end is opened for reading (entry).
    bool read = false;
    // A folder at the end is entered like any folder on the way (judged,
    // noted) and opened for listing (entry).
    bool list = false;
    // Whether the user may execute the regular file at the end
    // (ExecutableFile::UserMayExecuteAt, effective ids, as exec judges).
    bool execute = false;
    // Where the path's own last name is missing: whether the user may
    // create it there (write and search access to the folder, on a file
    // system mounted writable).
    bool create = false;
    // A missing folder of the way, named by the path itself (neither its
    // last name nor a link's target), is made (mode 0700, which the umask
    // may only narrow) and then judged like any folder.
    bool makePrivateFolders = false;
    // For a step (Walker::Step) to read: the caller's listing of a folder
    // where nobody but the user and root may add names says this name is a
    // regular file, so it is opened for reading at once (links not followed)
    // rather than looked at first; anything else found so is looked at as
    // usual.
    bool listedFile = false;
};

template <typename Steps> class WalkOver;

// Where a walk down a path ended, and what it opened there: the one way Zolt
// reaches a file. Only a walk makes one, so a rule handed an Arrival was
// handed what its judge passed. Each step is opened in the folder opened
// before it (openat, O_NOFOLLOW) and its facts read from its own descriptor,
// so what the judge saw is what the walk stands in: renaming or swapping a
// name already passed changes nothing for it.
class Arrival {
public:
    enum class End : std::uint8_t {
        // The path's entry is there: facts, id (and entry, as asked).
        Reached,
        // name is not in folder.
        Missing,
        // The judge refused name, a folder or link in folder (facts).
        Refused,
        // The way could not be gone: a relative path, a step that is
        // neither folder nor link before the last, more than 40 links, a
        // step that could not be opened or read, a folder that could not be
        // made, an entry that changed while it was opened.
        Blocked,
    };

    Arrival(Arrival&&) noexcept = default;
    Arrival& operator=(Arrival&&) noexcept = default;
    Arrival(const Arrival&) = delete;
    Arrival& operator=(const Arrival&) = delete;
    ~Arrival() = default;

    [[nodiscard]] End end() const { return end_; }
    // The last folder the walk stood in, open without access of its own
    // (O_PATH): the one holding name, or the folder itself when it was
    // entered. Not ok() where the root itself was refused or unreadable,
    // nor for a walk over a test's tree.
    [[nodiscard]] const UniqueFd& folder() const { return folder_ ? *folder_ : kNoFolder; }
    // The judge's note on that folder.
    [[nodiscard]] StepJudge::Note note() const { return note_; }
    // The name looked up last ("/" for the root).
    [[nodiscard]] const std::string& name() const { return name_; }
    // Whether nothing followed name in the path.
    [[nodiscard]] bool last() const { return last_; }
    // Whether name came from a link's target rather than from the path itself.
    [[nodiscard]] bool fromLink() const { return fromLink_; }
    // Reached: whether the walk went into the folder it reached (asked to
    // list it, or the path ended in a folder already entered: "/", "..").
    [[nodiscard]] bool entered() const { return entered_; }
    // Reached and Refused: what name is, links not followed.
    [[nodiscard]] const StepFacts& facts() const { return facts_; }
    // Reached: which file the entry is.
    [[nodiscard]] const FileId& id() const { return id_; }
    // Reached, as asked: a regular file open for reading, or an entered
    // folder open for listing, the facts and id read from this descriptor;
    // not ok() for anything else, nor for what the user may not open.
    [[nodiscard]] const UniqueFd& entry() const { return entry_; }
    // The way the walk went, as a path: the root, each folder it stood in
    // (links resolved, ".." undone), then name.
    [[nodiscard]] const std::string& path() const { return path_; }
    // The path the walk was asked to go (for a step, its folder's path and
    // the name).
    [[nodiscard]] const std::string& asked() const { return asked_; }
    // Reached, execute asked: a regular file the user may execute.
    [[nodiscard]] bool mayExecute() const { return mayExecute_; }
    // Missing last name, create asked: the user may create it in folder.
    [[nodiscard]] bool mayCreate() const { return mayCreate_; }

private:
    Arrival() = default;
    template <typename Steps> friend class WalkOver;

    static inline const UniqueFd kNoFolder{-1};

    End end_ = End::Blocked;
    // Shared with the walk's other arrivals from the same folder: a step
    // from a listed folder costs no descriptor of its own.
    std::shared_ptr<const UniqueFd> folder_;
    StepJudge::Note note_ = 0;
    std::string name_;
    bool last_ = false;
    bool fromLink_ = false;
    bool entered_ = false;
    StepFacts facts_;
    FileId id_;
    UniqueFd entry_{-1};
    std::string path_;
    std::string asked_;
    bool mayExecute_ = false;
    bool mayCreate_ = false;
};

// The one way to a file. Walk goes from the root one name at a time,
// asking judge about the root, each folder and each link on the way (a
// link's own facts, before it is followed), and stops at the first
// refusal. A link's target goes on from the root when absolute, else from
// the link's folder; ".." goes back to the folder the walk came from, never
// above the root, and a folder the walk goes back out of at once ("x/..")
// is passed through unjudged: nothing is looked up in it. The last name is
// reached, not judged (unless it is a folder to list): what it is decides
// the caller.
class Walker {
public:
    Walker() = default;
    Walker(const Walker&) = default;
    Walker& operator=(const Walker&) = default;
    virtual ~Walker() = default;

    [[nodiscard]] virtual Arrival Walk(std::string_view absolutePath, StepJudge& judge,
                                       Wants wants = {}) const = 0;
    // name (one name, no "/") in the folder an earlier walk entered, judged
    // with that folder's note, as a walk's last step would be: a folder to
    // list is entered, a link is followed as a walk of folder's path and
    // name (with judge) would.
    [[nodiscard]] virtual Arrival Step(const Arrival& folder, std::string_view name,
                                       StepJudge& judge, Wants wants = {}) const = 0;

    // What is at the path, opened for nothing.
    [[nodiscard]] Arrival Look(std::string_view absolutePath, StepJudge& judge) const {
        return Walk(absolutePath, judge);
    }
    // A regular file there, opened for reading.
    [[nodiscard]] Arrival Read(std::string_view absolutePath, StepJudge& judge) const {
        return Walk(absolutePath, judge, {.read = true});
    }
    // A folder there, entered and opened for listing.
    [[nodiscard]] Arrival List(std::string_view absolutePath, StepJudge& judge) const {
        return Walk(absolutePath, judge, {.list = true});
    }
};

// The running system's file systems.
class SystemWalker final : public Walker {
public:
    [[nodiscard]] Arrival Walk(std::string_view absolutePath, StepJudge& judge,
                               Wants wants = {}) const override;
    [[nodiscard]] Arrival Step(const Arrival& folder, std::string_view name, StepJudge& judge,
                               Wants wants = {}) const override;
};

} // namespace zolt
