#pragma once

#include "platform/DirectoryEnumerator.hpp"

namespace zolt {

// Reports Linux folders as they are: every entry readdir gives ("." and ".."
// in every folder, the root included), in its order, each with its kind and
// its owner, group and mode as the folder holds it (links not followed), the
// file system type of a folder (from statfs, and the mount table where tmpfs
// and devtmpfs share a magic number), and whether the user may execute it
// (ExecutableFile::UserMayExecuteAt); no Windows attributes. Every look is
// at one name in the folder the walk opened; the mount table is read through
// walker.
class LinuxDirectoryEnumerator final : public DirectoryEnumerator {
public:
    explicit LinuxDirectoryEnumerator(const Walker& walker) : walker_(walker) {}

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration> Open(const Arrival& folder) const override;

private:
    const Walker& walker_;
};

} // namespace zolt
