#pragma once

#include "platform/PathFacts.hpp"
#include "platform/UniqueFd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zolt {

// Which file an open descriptor refers to.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

// The rule a walk down a path is handed: asked at each folder and link
// whether the walk may go on. It keeps a note of each folder it lets the walk
// enter, and gets that note back with every question asked in the folder.
class StepJudge {
public:
    using Note = std::uint32_t;

    StepJudge() = default;
    StepJudge(const StepJudge&) = default;
    StepJudge& operator=(const StepJudge&) = default;
    virtual ~StepJudge() = default;

    // "/", where every walk and every absolute link starts: entered when a
    // note comes back.
    [[nodiscard]] virtual std::optional<Note> Root(const StepFacts& root) = 0;
    // A folder in the folder noted in: entered when a note comes back.
    [[nodiscard]] virtual std::optional<Note> Folder(Note in, const StepFacts& folder) = 0;
    // A symbolic link in the folder noted in: followed when true.
    [[nodiscard]] virtual bool Link(Note in, const StepFacts& link) = 0;
};

// Where a walk down a path ended. Each step is opened on the descriptor of
// the folder before it (openat, O_NOFOLLOW) and its facts read from its own
// descriptor (fstat), so what the judge saw is what the walk stands in:
// renaming or swapping a name already passed changes nothing for it.
struct PathWalk {
    enum class End : std::uint8_t {
        // The path's entry is open: entry, id, facts.
        Reached,
        // name is not in folder.
        Missing,
        // The judge refused name, a folder or link in folder (facts).
        Refused,
        // The way could not be gone: a step that is neither folder nor link
        // before the last, more than 40 links, a step that could not be
        // opened or read, a folder that could not be made.
        Blocked,
    };

    End end = End::Blocked;
    // The folder the walk stood in last, where name was looked up, open
    // without access of its own (O_PATH). Not ok() when "/" itself was
    // refused or unreadable.
    UniqueFd folder{-1};
    // The judge's note on folder.
    StepJudge::Note note = 0;
    // The name looked up last.
    std::string name;
    // Whether nothing followed name in the path.
    bool last = false;
    // Whether name came from a link's target rather than from the path itself.
    bool fromLink = false;
    // Reached and Refused: what name is, links not followed.
    StepFacts facts;
    // Reached: which file the entry is.
    FileId id;
    // Reached: a regular file open for reading, facts and id read from this
    // descriptor; not ok() for anything else, which is only looked at, nor
    // for a file the user may not read.
    UniqueFd entry{-1};

    enum class Making : std::uint8_t {
        None,
        // A missing folder of the way, named by the path itself (neither its
        // last name nor a link's target), is made (mkdirat, mode 0700, which
        // the umask may only narrow) and then judged like any folder.
        PrivateFolders,
    };

    // Walks absolutePath from "/", one name at a time, asking judge about
    // "/", each folder and each link on the way (a link's own facts, before
    // it is followed), and stops at the first refusal. A link's target goes
    // on from "/" when absolute, else from the link's folder; ".." goes back
    // to the folder the walk came from, never above "/". The last name is
    // reached, not judged: what it is decides the caller. Blocked for a
    // relative path.
    [[nodiscard]] static PathWalk Walk(std::string_view absolutePath, StepJudge& judge,
                                       Making making = Making::None);
};

} // namespace zolt
