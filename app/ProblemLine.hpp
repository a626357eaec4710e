#pragma once

#include <string>
#include <string_view>

namespace zolt {

// A value from the environment as it may stand in a one-line message:
// control bytes would break the line or the terminal.
[[nodiscard]] inline std::string Sanitized(std::string_view value) {
    std::string text;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte < 0x20 || byte == 0x7F ? '?' : c;
    }
    return text;
}

// The same, quoted.
[[nodiscard]] inline std::string Printable(std::string_view value) {
    return '"' + Sanitized(value) + '"';
}

} // namespace zolt
