#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// The one form in which a command crosses a terminal emulator: each word is
// "x" followed by its bytes in lowercase hexadecimal. Such a word is non-empty
// ASCII made only of [0-9a-fx], so no terminal can split, join, quote, expand,
// re-encode or take it as an option of its own.
namespace HexWord {

// "x" and two lowercase hex digits per byte of bytes ("x" alone for none).
[[nodiscard]] std::string Encode(std::string_view bytes);

// The bytes a word made by Encode stands for; nothing for any other word (no
// leading "x", an odd number of digits, a character outside [0-9a-f]).
[[nodiscard]] std::optional<std::string> Decode(std::string_view word);

// The value of a lowercase hex digit, -1 for any other character.
[[nodiscard]] constexpr int DigitValue(char c) noexcept {
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Decode for a NUL-terminated word that may be overwritten: the bytes it
// stands for replace it, NUL-terminated (they are shorter), and true; for any
// other word false, the word left as it was. Defined here, so that the
// helper, which runs with the C library alone, needs nothing else.
[[nodiscard]] inline bool DecodeInPlace(char* word) noexcept {
    if (word == nullptr || word[0] != 'x') {
        return false;
    }
    std::size_t digits = 0;
    for (const char* c = word + 1; *c != '\0'; ++c, ++digits) {
        if (DigitValue(*c) < 0) {
            return false;
        }
    }
    if (digits % 2 != 0) {
        return false;
    }
    char* out = word;
    for (const char* in = word + 1; *in != '\0'; in += 2) {
        *out++ = static_cast<char>(DigitValue(in[0]) * 16 + DigitValue(in[1]));
    }
    *out = '\0';
    return true;
}

} // namespace HexWord

} // namespace zolt
