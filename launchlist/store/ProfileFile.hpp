#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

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
// section of a name is the only one that counts, and the first key of a name in
// it wins. At most kMaxValueBytes of a value arrive.
namespace ProfileFile {

inline constexpr std::size_t kMaxValueBytes = 1023;
inline constexpr std::size_t kScanChunkBytes = std::size_t{64} * 1024;

struct Key {
    std::string_view name;  // trimmed
    std::string_view value; // trimmed, unquoted, at most kMaxValueBytes
};

enum class ScanStep { Continue, Stop };
// Called for each key of each section that counts, in file order, repeated key
// names included (the first of a name is the one that counts); the views live
// only for the call.
using KeyVisitor = std::function<ScanStep(std::string_view section, const Key& key)>;

// Reads the file once, front to back, in pieces of about chunkBytes (a longer
// line is held whole), and hands its keys to visit until it returns Stop.
// Memory stays at the longest line, whatever the file's size. A missing or
// unreadable file, or one that is no regular file, has no keys.
void Scan(const std::string& path, const KeyVisitor& visit,
          std::size_t chunkBytes = kScanChunkBytes);

// The same read over bytes in memory, taken in pieces of chunkBytes.
void ScanBytes(std::string_view bytes, const KeyVisitor& visit,
               std::size_t chunkBytes = kScanChunkBytes);

struct Change {
    std::string section;
    std::string key;
    std::string value;
};

// The new bytes of a file holding original once changes are applied in order:
// an existing key's line becomes key=value where it stands (its line ending
// kept); a missing key is added after the last non-blank line of its section;
// a missing section is added at the end of the file with no blank line before
// it. Every other byte stays; new lines use the file's first line ending (LF
// when it has none); a last line without an ending gets one before anything is
// added after it. The sections and keys found are those a read finds.
[[nodiscard]] std::string Apply(std::string_view original, std::span<const Change> changes);

// Reads the file once, applies changes and replaces the file once
// (WholeFile::Replace). A missing file is created. False when the write is
// refused; the old file is then exactly as it was.
[[nodiscard]] bool Write(const std::string& path, std::span<const Change> changes);

} // namespace ProfileFile

} // namespace zolt
