#include "launchlist/edit/FileList.hpp"

#include <algorithm>
#include <numeric>

namespace zolt {

FileList::Insertion FileList::Add(std::string entry) {
    std::string key = collator_->SortKey(entry);
    const auto at = std::lower_bound(keys_.begin(), keys_.end(), key);
    if (at != keys_.end() && *at == key) {
        return Insertion::DroppedAsDuplicate;
    }
    const auto offset = at - keys_.begin();
    keys_.insert(at, std::move(key));
    entries_.insert(entries_.begin() + offset, std::move(entry));
    return Insertion::Added;
}

void FileList::AddAll(std::vector<std::string> entries) {
    // Inserting one by one would shift the vector once per entry. Sorting the
    // old and new entries together, old ones first and stably, then keeping
    // the first of each run of equal keys, leaves what Add would have left.
    std::vector<std::string> keys = std::move(keys_);
    std::vector<std::string> all = std::move(entries_);
    keys.reserve(keys.size() + entries.size());
    all.reserve(all.size() + entries.size());
    for (std::string& entry : entries) {
        keys.push_back(collator_->SortKey(entry));
        all.push_back(std::move(entry));
    }
    std::vector<std::size_t> order(all.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

    keys_.clear();
    entries_.clear();
    keys_.reserve(order.size());
    entries_.reserve(order.size());
    for (std::size_t i : order) {
        if (!keys_.empty() && keys_.back() == keys[i]) {
            continue;
        }
        keys_.push_back(std::move(keys[i]));
        entries_.push_back(std::move(all[i]));
    }
}

void FileList::RemoveAt(std::span<const std::size_t> ascendingIndices) {
    EraseAscendingIndices(entries_, ascendingIndices);
    EraseAscendingIndices(keys_, ascendingIndices);
}

} // namespace zolt
