#pragma once

#include "platform/WholeFile.hpp"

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
// byte-order mark at the start is ignored. Blanks (space, tab, vertical tab,
// form feed and 0x1A, the old end-of-file mark) before a line are skipped.
// "[name]" starts a section (the name runs to the last "]"); a line that
// starts with "[" but has no "]" is an ordinary line. A line starting with
// ";" is a comment. Any other line is a key: its name before the first "=",
// its value after it, both trimmed of blanks at both ends (a NUL byte ends a
// value); a value wrapped in a matching pair of double or single quotes
// loses them. A key line without "=" is a key without a value, which a
// lookup takes as missing. Section and key names match without regard to
// ASCII case; the first section of a name is the only one that counts, and
// the first key of a name in it wins, with or without a value. At most
// kMaxValueBytes of a value arrive. A name longer than kMaxNameBytes matches
// no name: no reader asks for one.
//
// Every read and write goes through the file front to back in pieces and holds
// no more than a piece, a name and a value of it (and a write its changes),
// whatever the size of the file or of its lines.
namespace ProfileFile {

inline constexpr std::size_t kMaxValueBytes = 1023;
inline constexpr std::size_t kMaxNameBytes = 1023;
inline constexpr std::size_t kScanChunkBytes = std::size_t{64} * 1024;

struct Key {
    std::string_view name;  // trimmed
    std::string_view value; // trimmed, unquoted, at most kMaxValueBytes
    bool hasValue = true;   // false for a key line without "=" (value empty)
};

enum class ScanStep { Continue, Stop };
// Called for each key of each section asked for, in file order, repeated key
// names included (the first of a name is the one that counts); section is the
// name as the file spells it. The views live only for the call.
using KeyVisitor = std::function<ScanStep(std::string_view section, const Key& key)>;

// Reads bytes once, front to back, in pieces of chunkBytes, and hands visit
// the keys of the first section of each name in sections, until it returns
// Stop or every section asked for has ended. False when a read failed: the
// keys after it were not seen.
[[nodiscard]] bool Scan(const WholeFile::ReadAt& bytes, std::span<const std::string_view> sections,
                        const KeyVisitor& visit, std::size_t chunkBytes = kScanChunkBytes);

// The same read over bytes in memory.
void ScanBytes(std::string_view bytes, std::span<const std::string_view> sections,
               const KeyVisitor& visit, std::size_t chunkBytes = kScanChunkBytes);

struct Change {
    std::string section;
    std::string key; // at most kMaxNameBytes
    std::string value;
};

// Hands out the new bytes of the file old holds once changes are applied in
// order: an existing key whose line reads as the new value keeps its line
// byte for byte; any other existing key gets the new value in place of its
// old value's text (a line without "=" gets "=" and the value), everything
// else on the line kept; a missing key is added after the last non-blank
// line of its section; a missing section is added at the end of the file
// with no blank line before it. Every other byte stays; new lines use the
// file's first line ending (LF when it has none); a last line without an
// ending gets one before anything is added after it. The sections and keys
// found are those a read finds. Reads old twice, front to back: once to find
// where each change goes, once to copy. Same, handing out nothing, when the
// changes change nothing; Failed when a read or out fails, or when the two
// reads differ.
[[nodiscard]] WholeFile::Made Rewrite(const WholeFile::ReadAt& old, const WholeFile::Append& out,
                                      std::span<const Change> changes,
                                      std::size_t chunkBytes = kScanChunkBytes);

// The same over bytes in memory: the new bytes.
[[nodiscard]] std::string Apply(std::string_view original, std::span<const Change> changes,
                                std::size_t chunkBytes = kScanChunkBytes);

} // namespace ProfileFile

} // namespace zolt
