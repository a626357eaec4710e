#pragma once

#include "DirectoryEnumerator.hpp"

#include <optional>
#include <string>
#include <sys/types.h>

namespace zolt {

// Identity of a file: device and inode.
struct FileId {
    dev_t dev = 0;
    ino_t ino = 0;
};

// Lists Linux folders with the attributes the Windows enumeration would give:
// - directory: a directory after following symbolic links;
// - hidden: a name starting with "." other than "." and "..";
// - system: neither a regular file nor a directory (devices, pipes, sockets,
//   dangling links), a link to a folder, a folder named "sbin", or a folder on
//   a kernel pseudo-filesystem (proc, sysfs, devtmpfs, devpts, cgroup, ...).
// "." and ".." are listed in every folder except the root. Order is readdir's.
//
// Patterns: "<folder>/*" lists everything; "<folder>/*.EXE" lists the regular
// files (after following links) that the user may execute, hidden ones
// excepted. Any other name pattern lists nothing.
class LinuxDirectoryEnumerator final : public DirectoryEnumerator {
public:
    // root is the folder that plays the drive root (no "." and ".." in it).
    explicit LinuxDirectoryEnumerator(const std::string& root = "/");

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration> Open(std::string_view pattern,
                                                             std::uint32_t accepted) const override;

private:
    std::optional<FileId> root_;
};

} // namespace zolt
