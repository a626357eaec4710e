#pragma once

#include "platform/PathWalk.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zolt {

// Attribute bits a Windows file system keeps with an entry.
enum WindowsAttribute : std::uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolumeLabel = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

// One entry of a folder listing and the facts the file system keeps about it.
// The name and kind come with the listing; each other fact costs a system
// call or more, so it is read when first asked, then kept.
class FolderEntry {
public:
    virtual ~FolderEntry() = default;
    [[nodiscard]] virtual const std::string& Name() const = 0;
    // What the entry itself is; a symbolic link is a Link.
    [[nodiscard]] virtual FileKind Kind() = 0;
    // Owner, group and mode of the entry itself (a link not followed);
    // nothing when they cannot be read.
    [[nodiscard]] virtual std::optional<Ownership> Owner() = 0;
    // For a folder (not a link to one): the type of the file system it is on
    // ("ext4", "tmpfs", "devtmpfs", "proc", ...); "" otherwise or unknown.
    [[nodiscard]] virtual std::string FileSystem() = 0;
    // Whether it is a regular file itself (no link) the user may execute
    // (ExecutableFile::UserMayExecuteAt).
    [[nodiscard]] virtual bool UserMayExecute() = 0;
    // The Windows attribute bits kept with it; 0 where the file system keeps none.
    [[nodiscard]] virtual std::uint32_t WindowsAttributes() = 0;
};

// One open listing of a folder; closed exactly once when destroyed.
class DirectoryEnumeration {
public:
    virtual ~DirectoryEnumeration() = default;
    // The next entry, or null when there are no more. The entry stays valid
    // until the next call.
    [[nodiscard]] virtual FolderEntry* Next() = 0;
};

// Reports what is in folders: facts only, nothing chosen or left out.
class DirectoryEnumerator {
public:
    DirectoryEnumerator() = default;
    DirectoryEnumerator(const DirectoryEnumerator&) = default;
    DirectoryEnumerator& operator=(const DirectoryEnumerator&) = default;
    virtual ~DirectoryEnumerator() = default;
    // Every entry of the folder a walk entered and opened for listing
    // (Wants::list), in the file system's order, "." and ".." wherever the
    // file system lists them. Any other walk lists nothing.
    [[nodiscard]] virtual std::unique_ptr<DirectoryEnumeration>
    Open(const Arrival& folder) const = 0;
};

} // namespace zolt
