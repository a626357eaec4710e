#pragma once

#include "platform/PathWalk.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zolt {

// Reading files a walk opened, and all-or-nothing replacement of the file a
// walk reached. Nothing is kept open between calls.
namespace WholeFile {

// Up to n bytes of a file from offset on: the count read, 0 at its end, -1 on
// an error.
using ReadAt = std::function<ssize_t(std::uint64_t offset, char* into, std::size_t n)>;
// Takes the next bytes of a file being written; false on an error.
using Append = std::function<bool(std::string_view bytes)>;
// Writes the new bytes of a file from its old ones; false to give up.
using Produce = std::function<bool(const ReadAt& old, const Append& out)>;

// The bytes of the file open at fd, going on through signals; the
// descriptor's own offset is not moved. The descriptor must outlive the value.
[[nodiscard]] ReadAt ReaderOf(int fd);

// Makes the file a walk found hold what produce writes from its old bytes:
// the regular file the walk reached (End::Reached), or a new file where it
// found the path's own last name missing (End::Missing, last, not from a
// link). The new bytes go to a temporary file made in the walk's folder
// (exclusively, never through a link), are flushed to disk and take the
// file's place in one step that also tells what they replaced: unless that
// was exactly the file the walk reached (for a new file: unless the name was
// still free), the old state is put back and nothing is written. The file
// keeps its permissions (and its owner, where we may give files away).
// Returns which file the name now leads to: the new one, or the old one
// rewritten in place.
// Refused (nothing, the old file untouched): a file with no write bit at all
// (read-only, even for root), one the user may not write, anything but a
// regular file, a walk that ended otherwise, a folder where neither a
// temporary file can be made nor the file written, an old file that changed
// while it was read. Where the folder refuses a temporary file but the file
// itself is writable, the file is rewritten in place: still exactly the file
// the walk reached, but not all-or-nothing; memory then holds as much as the
// new bytes run ahead of the old ones.
[[nodiscard]] std::optional<FileId> Rewrite(const Arrival& walk, const Produce& produce);

} // namespace WholeFile

} // namespace zolt
