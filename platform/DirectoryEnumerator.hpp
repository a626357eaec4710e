#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zolt {

// Attribute bits as the Windows enumeration reports them.
enum FileAttribute : std::uint32_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolumeLabel = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
};

struct FoundEntry {
    std::string name;
    std::uint32_t attributes = 0;
};

// One open listing of a folder; closed exactly once when destroyed.
class DirectoryEnumeration {
public:
    virtual ~DirectoryEnumeration() = default;
    // The next accepted entry; false when there are no more.
    [[nodiscard]] virtual bool Next(FoundEntry& entry) = 0;
};

// Lists folders the way the Windows enumeration does. pattern is a folder, a
// separator and a name pattern ("*" or "*.EXE"). An entry carrying hidden,
// system, volume-label or directory is skipped unless that attribute is among
// accepted; plain files always pass. A listing that cannot start is empty.
class DirectoryEnumerator {
public:
    virtual ~DirectoryEnumerator() = default;
    [[nodiscard]] virtual std::unique_ptr<DirectoryEnumeration>
    Open(std::string_view pattern, std::uint32_t accepted) const = 0;
};

} // namespace zolt
