#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace zolt {

// A flat hash table from (scope, name) to a number, with names compared without
// regard to ASCII case. It stores views: the caller keeps the names alive. Slots
// are 16 bytes and hold no pointers, so a table for 100k keys stays small
// enough for the cache; a node per key costs more than parsing the file.
class NameTable {
public:
    static constexpr std::uint32_t kNoScope = UINT32_MAX;

    explicit NameTable(std::size_t expected = 8);

    // Adds (scope, name) -> value unless the pair is present; returns the value
    // that the pair maps to and whether it was added.
    std::pair<std::uint32_t, bool> Insert(std::uint32_t scope, std::string_view name,
                                          std::uint32_t value);
    [[nodiscard]] std::optional<std::uint32_t> Find(std::uint32_t scope,
                                                    std::string_view name) const;

private:
    struct Slot {
        std::uint32_t tag = 0; // upper hash bits, never 0 in a used slot
        std::uint32_t scope = 0;
        std::uint32_t value = 0;
        std::uint32_t name = 0; // index into names_
    };

    [[nodiscard]] std::size_t Locate(std::uint64_t hash, std::uint32_t scope,
                                     std::string_view name) const;
    void Grow();

    std::vector<Slot> slots_;
    std::vector<std::string_view> names_;
};

} // namespace zolt
