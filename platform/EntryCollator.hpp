#pragma once

#include <string>
#include <string_view>

namespace zolt {

// The one order of launch-list entries (byte strings in the host code page):
// it sorts the list and it alone decides which entries are duplicates.
//
// Implementations give each entry a sort key; entries order as their keys do,
// byte for byte, and two entries are duplicates exactly when their keys are
// equal. A list may keep the keys so each comparison is a plain byte compare.
class EntryCollator {
public:
    virtual ~EntryCollator() = default;

    [[nodiscard]] virtual std::string SortKey(std::string_view entry) const = 0;

    // <0, 0 or >0 as a sorts before, with or after b.
    [[nodiscard]] int Compare(std::string_view a, std::string_view b) const {
        const int c = SortKey(a).compare(SortKey(b));
        return (c > 0) - (c < 0);
    }
};

} // namespace zolt
