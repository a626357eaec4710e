#pragma once

#include "NameTable.hpp"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// An INI-format profile file read and written the way the Windows profile-file
// routines do it.
//
// Reading: lines end in LF, CRLF or CR (a last line may have none); a UTF-8
// byte-order mark at the start is ignored. Leading blanks (space, tab) of a line
// are skipped. "[name]" starts a section (the name runs to the last "]", or to
// the end of the line without one). A line starting with ";" is a comment. A
// line with "=" is a key: its name before the first "=", its value after it,
// both trimmed of blanks at both ends (a NUL byte ends a value); a value wrapped
// in a matching pair of double or single quotes loses them. Any other line is no
// key. Section and key names match without regard to ASCII case; the first
// matching section and the first matching key in it win. At most kMaxValueBytes
// of a value arrive.
class ProfileFile {
public:
    static constexpr std::size_t kMaxValueBytes = 1023;

    struct Change {
        std::string section;
        std::string key;
        std::string value;
    };

    // Reads and parses the file once. A missing or unreadable file reads empty.
    [[nodiscard]] static ProfileFile Load(const std::string& path);
    [[nodiscard]] static ProfileFile Parse(std::string_view bytes);

    struct Key {
        std::string_view name;  // trimmed
        std::string_view value; // trimmed, unquoted, at most kMaxValueBytes
    };

    enum class ScanStep { Continue, Stop };
    // Called for each key of each section that counts (the first of its
    // name), in file order; the views live only for the call.
    using KeyVisitor = std::function<ScanStep(std::string_view section, const Key& key)>;

    // Reads the file once, front to back, in pieces of about chunkBytes (a
    // longer line is held whole), and hands every key Parse would find to
    // visit until it returns Stop. Memory stays at the longest line, whatever
    // the file's size. A missing or unreadable file has no keys.
    static void Scan(const std::string& path, const KeyVisitor& visit,
                     std::size_t chunkBytes = kScanChunkBytes);
    static constexpr std::size_t kScanChunkBytes = std::size_t{64} * 1024;

    // The value, or nothing when the section or the key is missing. A key
    // present with an empty value gives an empty value. Scans the section: for
    // many keys of one section, walk Keys() once instead.
    [[nodiscard]] std::optional<std::string> Get(std::string_view section,
                                                 std::string_view key) const;

    // The keys of the first section of that name, in file order, repeated
    // names included (the first of them is the one that counts). The views
    // live as long as this object.
    [[nodiscard]] std::span<const Key> Keys(std::string_view section) const;

    // The new bytes of a file holding original once changes are applied in
    // order: an existing key's line becomes key=value where it stands (its line
    // ending kept); a missing key is added after the last non-blank line of its
    // section; a missing section is added at the end of the file with no blank
    // line before it. Every other byte stays; new lines use the file's first
    // line ending (LF when it has none); a last line without an ending gets one
    // before anything is added after it.
    [[nodiscard]] static std::string Apply(std::string_view original,
                                           std::span<const Change> changes);

    // Reads the file once, applies changes and replaces the file once
    // (WholeFile::Replace). A missing file is created. False when the write is
    // refused; the old file is then exactly as it was.
    [[nodiscard]] static bool Write(const std::string& path, std::span<const Change> changes);

private:
    struct Range {
        std::uint32_t begin;
        std::uint32_t end;
    };

    std::unique_ptr<const std::string> bytes_; // the views below point into it
    NameTable sections_;                       // section name -> index into ranges_
    std::vector<Range> ranges_;
    std::vector<Key> keys_; // every key of every counted section, in file order
};

} // namespace zolt
