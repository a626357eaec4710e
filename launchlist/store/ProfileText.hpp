#pragma once

#include "platform/WholeFile.hpp"

#include <cstdint>
#include <string>

namespace zolt {

// How a settings file's bytes stand for its text. The Windows profile reader
// takes a file that starts with a UTF-16 byte-order mark as UTF-16 text, and
// its writer keeps it UTF-16; any other file is 8-bit text, read byte for
// byte. Here a UTF-16 file is read as UTF-8 text, the host charset of a
// normal desktop (a caller under another charset does not take it as text).
namespace ProfileText {

enum class Encoding : std::uint8_t { Bytes, Utf16Le, Utf16Be };

// What the file's first bytes tell (Bytes on a read error).
[[nodiscard]] Encoding Detect(const WholeFile::ReadAt& raw);

// Whether the whole UTF-16 file decodes: paired surrogates, no odd byte at
// its end. Always true for Bytes.
[[nodiscard]] bool Decodes(const WholeFile::ReadAt& raw, Encoding encoding);

// The file's text as UTF-8 (for Bytes: raw itself), without its byte-order
// mark, read front to back (a read from offset 0 starts over; any other
// offset but the next one, or a text that does not decode, is a read error).
[[nodiscard]] WholeFile::ReadAt Decoded(WholeFile::ReadAt raw, Encoding encoding);

// Takes UTF-8 text and hands it to out in encoding, the byte-order mark
// first (for Bytes: as it is). False for text that is not UTF-8, which
// UTF-16 cannot hold. Flush at the end: false for text cut inside a
// character.
class Encoder {
public:
    Encoder(WholeFile::Append out, Encoding encoding) : out_(std::move(out)), encoding_(encoding) {}
    [[nodiscard]] bool Add(std::string_view utf8);
    [[nodiscard]] bool Flush() const { return pending_.empty(); }

private:
    WholeFile::Append out_;
    Encoding encoding_;
    bool started_ = false;
    std::string pending_; // a character cut between two pieces
};

} // namespace ProfileText

} // namespace zolt
