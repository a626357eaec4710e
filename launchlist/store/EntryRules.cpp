/*
 * Bounds an entry's text for fixed storage and picks out its file name.
 */
#include "launchlist/store/EntryRules.hpp"

#include <algorithm>

namespace zolt {

std::string CutTo255(std::string_view text) {
    return std::string(text.substr(0, std::min(text.size(), kMaxPathBytes)));
}

std::string_view FileNamePart(std::string_view entry, const TextRules& rules) {
    std::size_t start = 0;
    // The last separator visited wins; one ending the entry leaves start at its size, giving an
    // empty name.
    rules.ForEachSeparator(entry, [&](std::size_t i) { start = i + 1; });
    return entry.substr(start);
}

} // namespace zolt
