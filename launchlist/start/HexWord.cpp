/*
 * Writes bytes as a hex word and reads such a word back through the header's DecodeInPlace.
 */
#include "launchlist/start/HexWord.hpp"

namespace zolt {

namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

} // namespace

std::string HexWord::Encode(std::string_view bytes) {
    std::string word;
    word.reserve(1 + 2 * bytes.size());
    word += 'x';
    for (const char c : bytes) {
        // Unsigned, since a negative char would index outside kDigits.
        const auto byte = static_cast<unsigned char>(c);
        word += kDigits[byte >> 4];
        word += kDigits[byte & 0xf];
    }
    return word;
}

std::optional<std::string> HexWord::Decode(std::string_view word) {
    // A NUL would end the word early for DecodeInPlace.
    std::string bytes(word);
    if (word.find('\0') != std::string_view::npos || !DecodeInPlace(bytes.data())) {
        return std::nullopt;
    }
    // Cuts off the leftover digits: "x4142" is 5 long, and 5 / 2 gives 2 bytes.
    bytes.resize(word.size() / 2);
    return bytes;
}

} // namespace zolt
