#pragma once

#include "platform/TextRules.hpp"

#include <QString>
#include <string>
#include <string_view>

namespace zolt {

// The window edge for text: every entry and message the windows show is host
// 8-bit text, decoded here with text's charset (the host's value built at
// start); bytes it cannot decode show as U+FFFD.
[[nodiscard]] QString FromHost(std::string_view bytes, const TextRules& text);

// The bytes of a path that Qt's file dialog returned. Qt names files by
// decoding their bytes as UTF-8 whatever the locale, so its own encoding is
// the inverse that gives back the bytes on disk.
[[nodiscard]] std::string PathBytes(const QString& path);

} // namespace zolt
