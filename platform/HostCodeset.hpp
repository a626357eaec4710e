#pragma once

#include <string>
#include <string_view>

namespace zolt {

// The host's 8-bit text is in the codeset of the current C locale (LC_CTYPE).
// The C and POSIX locales count as UTF-8: their 7-bit codeset cannot name a
// file that is not ASCII, while the files on a Linux system are UTF-8 names.

// The codeset as the C library names it ("UTF-8", "SHIFT_JIS", "EUC-JP"),
// with C and POSIX as "UTF-8".
[[nodiscard]] std::string HostCodeset();

// The same for a locale by its POSIX name ("ja_JP" may well be EUC-JP), whether
// or not it is the current one; "" when the system lacks it. "" names C.
[[nodiscard]] std::string LocaleCodeset(const std::string& posixName);

// UTF-8 text in the host codeset. A character the codeset lacks becomes one
// "?"; each invalid UTF-8 byte likewise. Unchanged under a UTF-8 locale.
[[nodiscard]] std::string HostFromUtf8(std::string_view utf8);

// Host text as UTF-8. Each byte the codeset cannot decode becomes U+FFFD.
// Unchanged under a UTF-8 locale, invalid bytes included.
[[nodiscard]] std::string Utf8FromHost(std::string_view host);

} // namespace zolt
