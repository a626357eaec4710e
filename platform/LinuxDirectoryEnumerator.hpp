#pragma once

#include "platform/DirectoryEnumerator.hpp"

#include <optional>
#include <string>
#include <sys/types.h>

namespace zolt {

// Identity of a file: device and inode.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

// Owner and mode bits of a file or folder, as stat reports them.
struct Ownership {
    uid_t owner = 0;
    mode_t mode = 0;
};

// Whether only the user and root can have written a file: it is owned by one
// of them and neither its group nor others may write it.
[[nodiscard]] bool OnlyUserOrRootWrote(Ownership file, uid_t user);

// Whether only the user and root can have put a file into a folder or swapped
// it since: the folder is owned by one of them and neither its group nor
// others may write it, unless it is sticky (there others cannot rename or
// replace a file they do not own, so the file's own owner decides).
[[nodiscard]] bool OnlyUserOrRootFill(Ownership folder, uid_t user);

// Lists Linux folders with the attributes the Windows enumeration would give:
// - directory: a directory after following symbolic links;
// - hidden: a name starting with "." other than "." and "..";
// - system: neither a regular file nor a directory (devices, pipes, sockets,
//   dangling links), a link to a folder, a folder on a kernel pseudo-filesystem
//   (proc, sysfs, devtmpfs, devpts, cgroup, ...), or a folder that belongs to
//   the system's own machinery: "sbin" (administration programs such as reboot
//   or poweroff), "etc", "boot", "lib", "lib32", "lib64", "libx32" and
//   "libexec" (configuration hooks, maintenance jobs and helpers that the
//   filesystem hierarchy reserves for the system and for other programs; they
//   do real work when started with no arguments).
// "." and ".." are listed in every folder except the root. Order is readdir's.
//
// Patterns: "<folder>/*" lists everything; "<folder>/*.EXE" lists the regular
// files (after following links) that the user may execute, hidden ones
// excepted, and only those that nobody but the user and root can have planted
// or changed: the file (after following links) passes OnlyUserOrRootWrote,
// and the listed folder, and for a link also the folder of its final target,
// pass OnlyUserOrRootFill; a link in a sticky folder that others may write
// must itself be the user's or root's, as its owner could swap it. The user is
// the effective user at construction.
// Anything else is skipped silently. Any other name pattern lists nothing.
class LinuxDirectoryEnumerator final : public DirectoryEnumerator {
public:
    // root is the folder that plays the drive root (no "." and ".." in it).
    explicit LinuxDirectoryEnumerator(const std::string& root = "/");

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration> Open(std::string_view pattern,
                                                             std::uint32_t accepted) const override;

private:
    std::optional<FileId> root_;
    uid_t user_;
};

} // namespace zolt
