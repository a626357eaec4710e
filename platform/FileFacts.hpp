#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

struct stat;

namespace zolt {

// What a file system entry is, its symbolic links not followed.
enum class FileKind : std::uint8_t { Missing, Regular, Directory, Link, Other };

// Owner, group and permission bits (sticky included) of a file system entry.
// The group comes last, so {owner, mode} leaves it 0.
struct Ownership {
    uid_t owner = 0;
    mode_t mode = 0;
    gid_t group = 0;
};

// What a stat answer says of the entry, in the terms above.
[[nodiscard]] FileKind KindOf(mode_t mode);
[[nodiscard]] Ownership OwnershipOf(const struct stat& st);

// One step of a path as a walk meets it, links not followed.
struct StepFacts {
    std::string name; // the path component; "/" (or a drive) for the root
    FileKind kind = FileKind::Missing;
    Ownership ownership;
};

// Which file an entry is.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};

} // namespace zolt
