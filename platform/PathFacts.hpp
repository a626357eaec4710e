#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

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

// What a stat or lstat answer says of the entry, in the terms above.
[[nodiscard]] FileKind KindOf(mode_t mode);
[[nodiscard]] Ownership OwnershipOf(const struct stat& st);

// One step of a path as lstat reports it.
struct StepFacts {
    std::string name; // the path component; "/" for the root
    FileKind kind = FileKind::Missing;
    Ownership ownership;
};

// The way to one path, in facts: the steps the kernel takes to resolve it.
// Each chain runs from "/" (or, in a test's tree, a drive) through the
// folders of the way to one entry: every symbolic link met on the way ends a
// chain of its own, and the last chain ends at what the path names. A ".."
// leaves the folder it follows off the chain, as the kernel goes back to the
// folder it came from; a link's target starts again from "/" when absolute,
// else from the link's own folder.
struct PathFacts {
    std::vector<std::vector<StepFacts>> chains;
    // Whether the way reached an existing entry; false for a missing step, a
    // non-folder in the middle, more than 40 links, or a step that could not
    // be read. Then chains holds the way as far as it went.
    bool reached = false;

    // The entry the path names: the last step of the last chain; null unless reached.
    [[nodiscard]] const StepFacts* Final() const {
        return reached && !chains.empty() && !chains.back().empty() ? &chains.back().back()
                                                                    : nullptr;
    }

    // The facts of absolutePath on this system. A relative path is not reached.
    [[nodiscard]] static PathFacts Read(std::string_view absolutePath);
};

} // namespace zolt
