#pragma once

#include "platform/EntryCollator.hpp"
#include "platform/LocaleCollator.hpp"
#include "platform/TextRules.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace zolt {

// The user's collator, made when the dialog first sorts: most starts never
// open the dialog, and opening the collator loads the locale's collation
// data, a large share of the window's start-up time and memory.
class CollatorOnFirstUse final : public EntryCollator {
public:
    // rules must outlive the collator.
    explicit CollatorOnFirstUse(const TextRules& rules) : rules_(rules) {}

    [[nodiscard]] std::string SortKey(std::string_view entry) const override;

private:
    const TextRules& rules_;
    mutable std::unique_ptr<LocaleCollator> collator_;
};

} // namespace zolt
