#pragma once

#include "platform/TextRules.hpp"

#include <string>
#include <string_view>

namespace zolt {

// Host text is in text.Charset(), the charset of the host's value built once
// at start (TextRules::Host()), so every conversion agrees with the path rules
// and the collator.

// UTF-8 text in the host charset. A character the charset lacks becomes one
// "?"; each invalid UTF-8 byte likewise. Unchanged under UTF-8.
[[nodiscard]] std::string HostFromUtf8(std::string_view utf8, const TextRules& text);

// Host text as UTF-8. Each byte the charset cannot decode becomes U+FFFD.
// Unchanged under UTF-8, invalid bytes included.
[[nodiscard]] std::string Utf8FromHost(std::string_view host, const TextRules& text);

} // namespace zolt
