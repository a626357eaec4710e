#pragma once

#include "platform/UniqueFd.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zolt {

// Whole-file reads and all-or-nothing replacement of small files by path.
// Nothing is kept open between calls.
namespace WholeFile {

// The bytes of the regular file at path (links followed), or nothing when it
// is missing, unreadable or not a regular file. Never blocks on a fifo.
[[nodiscard]] std::optional<std::string> Read(const std::string& path);

// The regular file at path (links followed) open for reading, or a descriptor
// that is not ok() when the file is missing, unreadable or not a regular file.
// Never blocks on a fifo.
[[nodiscard]] UniqueFd OpenForReading(const std::string& path);

// Up to size bytes from fd into into, going on through signals: the count
// read, 0 at the end of the file, -1 on an error.
[[nodiscard]] ssize_t ReadSome(int fd, char* into, std::size_t size);

// Whether anything is at path (links followed; a dangling link is nothing).
[[nodiscard]] bool Exists(const std::string& path);

// Makes the file at path hold exactly bytes. A symbolic link is written
// through to its final target. The new content is written to a temporary
// file beside the target (created exclusively), flushed to disk and renamed
// over it, so a reader sees the old bytes or the new ones, never a mix; the
// target keeps its permissions. Refused (returns false, old file untouched):
// a target with no write bit at all (read-only, even for root), one the user
// may not write, a folder or other non-regular file, a folder where a new
// file cannot be created. Where only the temporary file is refused but the
// target itself is writable, the target is rewritten in place.
[[nodiscard]] bool Replace(const std::string& path, std::string_view bytes);

} // namespace WholeFile

} // namespace zolt
