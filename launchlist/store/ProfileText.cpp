/*
 * Turns the raw bytes of a settings file into UTF-8 text and back, piece by piece. Detect picks
 * the encoding from the first two bytes; Decoded wraps the raw reader in a DecodedText, whose Read
 * refills its buffer through Fill and Utf16Decoder; Encoder goes the other way. In the Bytes
 * encoding both directions pass data through untouched. Text that is malformed in UTF-16 or UTF-8
 * makes the call fail instead of being replaced, so a rewrite does not quietly alter characters.
 * Reads have to run front to back, since the decoder carries state from one piece to the next.
 */
#include "launchlist/store/ProfileText.hpp"

#include <array>
#include <memory>

namespace zolt {

namespace {

using ProfileText::Encoding;

constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;

// Does no checking of its own: the callers pass code points that are already whole and no
// surrogates. U+20AC takes the third branch and gives E2 82 AC.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Splits the unit by shifts, so the result does not depend on the byte order of the host: 0xFEFF
// gives FF FE for Utf16Le and FE FF for Utf16Be.
void AppendUnit(std::string& out, char16_t unit, Encoding encoding) {
    const auto high = static_cast<char>(unit >> 8);
    const auto low = static_cast<char>(unit & 0xFF);
    if (encoding == Encoding::Utf16Le) {
        out += low;
        out += high;
    } else {
        out += high;
        out += low;
    }
}

// Decodes UTF-16 in pieces: bytes and a surrogate cut between two pieces
// wait for the next one.
class Utf16Decoder {
public:
    explicit Utf16Decoder(Encoding encoding) : encoding_(encoding) {}

    // False for text that does not decode.
    [[nodiscard]] bool Add(std::string_view bytes, std::string& utf8) {
        for (const char b : bytes) {
            if (!odd_) {
                first_ = static_cast<unsigned char>(b);
                odd_ = true;
                continue;
            }
            odd_ = false;
            const auto second = static_cast<unsigned char>(b);
            const auto unit = static_cast<char16_t>(
                encoding_ == Encoding::Utf16Le ? first_ | (second << 8) : (first_ << 8) | second);
            if (high_ != 0) {
                if (unit < 0xDC00 || unit > 0xDFFF) {
                    return false;
                }
                // For the pair D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(utf8, 0x10000 + ((char32_t{high_} - 0xD800) << 10) + (unit - 0xDC00));
                high_ = 0;
            } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                // Zero can stand for "no high half waiting", because a stored one is at least
                // 0xD800.
                high_ = unit;
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                return false;
            } else {
                AppendUtf8(utf8, unit);
            }
        }
        return true;
    }
    // To be asked once the input is over: a lone byte or a high half still waiting means the text
    // was cut short.
    [[nodiscard]] bool Ended() const { return !odd_ && high_ == 0; }

private:
    Encoding encoding_;
    bool odd_ = false;
    unsigned first_ = 0;
    char16_t high_ = 0;
};

// The decoded text, served front to back.
class DecodedText {
public:
    DecodedText(WholeFile::ReadAt raw, Encoding encoding)
        : raw_(std::move(raw)), encoding_(encoding), decoder_(encoding) {}

    ssize_t Read(std::uint64_t offset, char* into, std::size_t n) {
        // Starting over needs a fresh decoder, buffer and offsets, so the whole object is rebuilt
        // around the same raw reader.
        if (offset == 0 && served_ != 0) {
            *this = DecodedText(std::move(raw_), encoding_);
        }
        if (offset != served_ || failed_) {
            return -1;
        }
        // A piece can decode to no text at all, such as one holding just the byte-order mark or
        // half a unit. Returning 0 for it would read as the end of the text, so filling goes on
        // until there is text or the raw bytes end.
        while (pending_.size() == taken_ && !ended_) {
            if (!Fill()) {
                failed_ = true;
                return -1;
            }
        }
        const std::size_t got = std::min(n, pending_.size() - taken_);
        pending_.copy(into, got, taken_);
        taken_ += got;
        served_ += got;
        return static_cast<ssize_t>(got);
    }

private:
    bool Fill() {
        pending_.clear();
        taken_ = 0;
        std::string piece(kPieceBytes, '\0');
        const ssize_t got = raw_(rawOffset_, piece.data(), piece.size());
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            ended_ = true;
            // An incomplete unit or pair at the end of the file turns the end into a read error.
            return decoder_.Ended();
        }
        std::string_view bytes(piece.data(), static_cast<std::size_t>(got));
        // The raw reader may return a single byte at first; the mark is then dropped in two steps,
        // one byte from each piece.
        if (rawOffset_ < 2) {
            // The byte-order mark: the text starts after it.
            const auto skip =
                static_cast<std::size_t>(std::min<std::uint64_t>(2 - rawOffset_, bytes.size()));
            bytes.remove_prefix(skip);
        }
        rawOffset_ += static_cast<std::uint64_t>(got);
        return decoder_.Add(bytes, pending_);
    }

    WholeFile::ReadAt raw_;
    Encoding encoding_;
    Utf16Decoder decoder_;
    std::uint64_t rawOffset_ = 0;
    std::uint64_t served_ = 0;
    std::string pending_;
    std::size_t taken_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

// The length of the UTF-8 sequence c leads; 0 for a byte no sequence starts with.
std::size_t SequenceLength(unsigned char c) {
    if (c < 0x80) {
        return 1;
    }
    // C0 and C1 are left out, as they could only lead overlong forms of ASCII; the F4 limit below
    // keeps out leads beyond U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) {
        return 2;
    }
    if (c >= 0xE0 && c <= 0xEF) {
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        return 4;
    }
    return 0;
}

// The code point of a whole sequence; nothing for one that is no character.
std::optional<char32_t> CodePoint(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07
    // for four.
    char32_t c = s.size() == 1 ? byte(0) : byte(0) & (0x7F >> s.size());
    for (std::size_t i = 1; i < s.size(); ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (byte(i) & 0x3F);
    }
    // Indexed by sequence length, the least code point that needs that many bytes. E0 80 80
    // decodes to 0, below 0x800, and is refused as overlong.
    constexpr std::array<char32_t, 5> kLeast{0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[s.size()] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    return c;
}

} // namespace

Encoding ProfileText::Detect(const WholeFile::ReadAt& raw) {
    std::array<char, 2> mark{};
    std::size_t got = 0;
    // A read may return fewer bytes than asked. A file shorter than two bytes has no mark and
    // counts as Bytes.
    while (got < mark.size()) {
        const ssize_t n = raw(got, mark.data() + got, mark.size() - got);
        if (n <= 0) {
            return Encoding::Bytes;
        }
        got += static_cast<std::size_t>(n);
    }
    if (mark[0] == '\xFF' && mark[1] == '\xFE') {
        return Encoding::Utf16Le;
    }
    if (mark[0] == '\xFE' && mark[1] == '\xFF') {
        return Encoding::Utf16Be;
    }
    return Encoding::Bytes;
}

bool ProfileText::Decodes(const WholeFile::ReadAt& raw, Encoding encoding) {
    if (encoding == Encoding::Bytes) {
        return true;
    }
    const WholeFile::ReadAt text = Decoded(raw, encoding);
    std::string piece(kPieceBytes, '\0');
    // The decoded text is thrown away; reading to the end is what brings out a bad pair or a
    // trailing odd byte.
    for (std::uint64_t at = 0;;) {
        const ssize_t n = text(at, piece.data(), piece.size());
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        at += static_cast<std::uint64_t>(n);
    }
}

WholeFile::ReadAt ProfileText::Decoded(WholeFile::ReadAt raw, Encoding encoding) {
    if (encoding == Encoding::Bytes) {
        return raw;
    }
    // Copies of the returned reader share this one position, so two of them cannot be read
    // independently.
    auto text = std::make_shared<DecodedText>(std::move(raw), encoding);
    return [text](std::uint64_t offset, char* into, std::size_t n) {
        return text->Read(offset, into, n);
    };
}

bool ProfileText::Encoder::Add(std::string_view utf8) {
    if (encoding_ == Encoding::Bytes) {
        return out_(utf8);
    }
    std::string units;
    // The mark goes out with the first Add, even an empty one; without any Add nothing is written.
    if (!started_) {
        AppendUnit(units, 0xFEFF, encoding_);
        started_ = true;
    }
    std::string carried = std::move(pending_);
    pending_.clear();
    carried.append(utf8);
    std::string_view rest = carried;
    while (!rest.empty()) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(rest.front()));
        if (length == 0) {
            return false;
        }
        // The rest of this character should come with the next piece. At most three bytes wait
        // here, and they are checked once the sequence is whole.
        if (length > rest.size()) {
            pending_.assign(rest);
            break;
        }
        const std::optional<char32_t> c = CodePoint(rest.substr(0, length));
        if (!c) {
            return false;
        }
        // 0x1F600 less 0x10000 is 0xF600: the top ten bits give D83D, the low ten DE00.
        if (*c >= 0x10000) {
            AppendUnit(units, static_cast<char16_t>(0xD800 + ((*c - 0x10000) >> 10)), encoding_);
            AppendUnit(units, static_cast<char16_t>(0xDC00 + ((*c - 0x10000) & 0x3FF)), encoding_);
        } else {
            AppendUnit(units, static_cast<char16_t>(*c), encoding_);
        }
        rest.remove_prefix(length);
    }
    // A piece that only held part of a character leaves nothing to hand out, which is no failure.
    return units.empty() || out_(units);
}

} // namespace zolt
