#pragma once

#include "platform/TextRules.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace zolt {

// Fixed storage of the stored format holds at most this many bytes of a path.
inline constexpr std::size_t kMaxPathBytes = 255;

// The first 255 bytes of text (a double-byte character at the cut may be split,
// as the stored format always did).
[[nodiscard]] std::string CutTo255(std::string_view text);

// The text after the last separator of entry; the whole entry when it has none.
[[nodiscard]] std::string_view FileNamePart(std::string_view entry, const TextRules& rules);

} // namespace zolt
