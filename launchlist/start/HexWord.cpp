/*
 * Turns bytes into a hex word and back through one shared digit table, so Decode accepts exactly
 * the words Encode can produce.
 */
#include "launchlist/start/HexWord.hpp"

namespace zolt {

namespace {

constexpr std::string_view kDigits = "0123456789abcdef";

int DigitValue(char c) {
    const std::size_t at = kDigits.find(c);
    return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

} // namespace

std::string HexWord::Encode(std::string_view bytes) {
    std::string word;
    word.reserve(1 + 2 * bytes.size());
    word += 'x';
    for (const char c : bytes) {
        // Without the unsigned step a negative char would give a negative index; byte 0xE3 becomes
        // "e3".
        const auto byte = static_cast<unsigned char>(c);
        word += kDigits[byte >> 4];
        word += kDigits[byte & 0xf];
    }
    return word;
}

std::optional<std::string> HexWord::Decode(std::string_view word) {
    // One "x" plus digit pairs makes the size odd, which keeps word[i + 1] in range below; "x"
    // alone yields an empty string, not nullopt.
    if (word.empty() || word.front() != 'x' || word.size() % 2 != 1) {
        return std::nullopt;
    }
    std::string bytes;
    bytes.reserve(word.size() / 2);
    for (std::size_t i = 1; i < word.size(); i += 2) {
        const int high = DigitValue(word[i]);
        const int low = DigitValue(word[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace zolt
