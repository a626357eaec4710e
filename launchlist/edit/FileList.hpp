#pragma once

#include "platform/EntryCollator.hpp"

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace zolt {

// The dialog's launch list: entries in ascending collator order, no two of
// them equal by the collator. Each entry's sort key is kept beside it, so a
// comparison is a byte compare of keys.
//
// The collator is borrowed and must outlive the list.
class FileList {
public:
    explicit FileList(const EntryCollator& collator) : collator_(&collator) {}

    enum class Insertion { Added, DroppedAsDuplicate };

    // Places entry by binary search; an entry equal to one present is dropped.
    // O(log n) comparisons plus the O(n) shift of the vector.
    Insertion Add(std::string entry);

    // Adds each entry in order, with exactly the result of calling Add for
    // each (the first of several equal entries stays), in O(m log m + n).
    void AddAll(std::vector<std::string> entries);

    // Removes the entries at the given indices, numbered as before the call.
    // Indices must be ascending, unique and in range. One pass over the list.
    void RemoveAt(std::span<const std::size_t> ascendingIndices);

    [[nodiscard]] std::size_t size() const { return entries_.size(); }
    [[nodiscard]] bool empty() const { return entries_.empty(); }
    [[nodiscard]] const std::string& operator[](std::size_t i) const { return entries_[i]; }
    // The entries in order, ready to be written out.
    [[nodiscard]] const std::vector<std::string>& Entries() const { return entries_; }

private:
    const EntryCollator* collator_;
    std::vector<std::string> entries_;
    std::vector<std::string> keys_; // keys_[i] is the sort key of entries_[i]
};

// Erases v's elements at ascending, unique, in-range indices, keeping the
// order of the rest, in one pass.
template <typename T>
void EraseAscendingIndices(std::vector<T>& v, std::span<const std::size_t> indices) {
    if (indices.empty()) {
        return;
    }
    std::size_t write = indices.front();
    std::size_t next = 0;
    for (std::size_t read = indices.front(); read < v.size(); ++read) {
        if (next < indices.size() && indices[next] == read) {
            ++next;
            continue;
        }
        v[write++] = std::move(v[read]);
    }
    v.erase(v.begin() + static_cast<std::ptrdiff_t>(write), v.end());
}

} // namespace zolt
