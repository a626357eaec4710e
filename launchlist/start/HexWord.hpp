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

} // namespace HexWord

} // namespace zolt
