#pragma once

#include "platform/DirectoryEnumerator.hpp"

#include <sys/types.h>

namespace zolt {

// Reports Linux folders as they are, for the effective user at construction:
// every entry readdir gives ("." and ".." in every folder, the root
// included), in its order, each with its kind from lstat, its owner, group
// and mode, what its links end at, the file system type of a folder (from
// statfs, and the mount table where tmpfs and devtmpfs share a magic
// number), whether the user may execute it (ExecutableFile::UserMayExecute);
// no Windows attributes. Path reads PathFacts::Read, User AccountFacts::ReadOnce.
class LinuxDirectoryEnumerator final : public DirectoryEnumerator {
public:
    LinuxDirectoryEnumerator();

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration>
    Open(std::string_view folder) const override;
    [[nodiscard]] PathFacts Path(std::string_view path) const override;
    [[nodiscard]] AccountFacts User() const override;

private:
    uid_t user_;
};

} // namespace zolt
