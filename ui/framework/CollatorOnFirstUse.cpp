/*
 * Builds the locale's collator on the first SortKey call and keeps it for later ones.
 */
#include "ui/framework/CollatorOnFirstUse.hpp"

namespace zolt {

std::string CollatorOnFirstUse::SortKey(std::string_view entry) const {
    if (!collator_) {
        collator_ = LocaleCollator::ForUser(rules_);
    }
    return collator_->SortKey(entry);
}

} // namespace zolt
