#pragma once

#include "platform/FileFacts.hpp"
#include "platform/PathWalk.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zolt {

// What the kernel keeps of an entry that changes whenever the entry does:
// which file it is, what it is and whose, its size, and when its bytes and
// its inode last changed. The inode's change time is the kernel's own clock
// at the change: no call sets it, so a file written in place and given back
// its size and modification time still shows a new one.
struct FileStamp {
    FileId id;
    FileKind kind = FileKind::Missing;
    Ownership ownership;
    std::uint64_t size = 0;
    std::int64_t modifiedNs = 0; // since the epoch
    std::int64_t changedNs = 0;

    friend bool operator==(const FileStamp& a, const FileStamp& b) {
        return a.id == b.id && a.kind == b.kind && a.ownership.owner == b.ownership.owner &&
               a.ownership.mode == b.ownership.mode && a.ownership.group == b.ownership.group &&
               a.size == b.size && a.modifiedNs == b.modifiedNs && a.changedNs == b.changedNs;
    }
};

// Stamps of what a walk reached, read from its descriptors: a walk over a
// tree in memory has none, and then there is no stamp.
namespace FileStamps {

// The file a walk opened for reading, or the folder it entered.
[[nodiscard]] std::optional<FileStamp> Of(const Arrival& walk);

// name (one name) in the folder a walk entered, links not followed: a look
// at one name of a walked folder, as a listing's facts are.
[[nodiscard]] std::optional<FileStamp> In(const Arrival& folder, std::string_view name);

// Whether every change to what the folder a walk entered holds sets a change
// time from this machine's clock: a local file system of the kernel's (not a
// network one, whose server keeps the times and whose client may answer from
// a cache, nor one without change times of its own).
[[nodiscard]] bool ChangeTimesKept(const Arrival& folder);

// This machine's real-time clock, which change times are read from, in
// nanoseconds since the epoch: no change time set so far lies after it. A
// change may be stamped with a coarser reading of it (the tick it falls in),
// so one made a moment later can show the same change time.
[[nodiscard]] std::int64_t ChangeClockNs();

} // namespace FileStamps

} // namespace zolt
