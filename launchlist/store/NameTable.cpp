#include "launchlist/store/NameTable.hpp"

#include "platform/AsciiCase.hpp"

namespace zolt {

namespace {

// Names that differ only in a trailing number ("File0" ... "File99999") hash to
// neighbouring slots in the order of their numbers. Settings files list such
// keys in that order, so a write touches the table, the names and the file
// text front to back instead of jumping around memory for every key.
std::uint64_t Hash(std::uint32_t scope, std::string_view name) {
    std::size_t stem = name.size();
    while (stem > 0 && name.size() - stem < 9 && name[stem - 1] >= '0' && name[stem - 1] <= '9') {
        --stem;
    }
    std::uint64_t number = 0;
    for (std::size_t i = stem; i < name.size(); ++i) {
        number = number * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    std::uint64_t h = 14695981039346656037ULL ^ scope;
    for (char c : name.substr(0, stem)) {
        h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ULL;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h + number;
}

std::uint32_t Tag(std::uint64_t hash) {
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    return tag == 0 ? 1 : tag;
}

} // namespace

NameTable::NameTable(std::size_t expected) {
    std::size_t capacity = 16;
    while (capacity * 3 < expected * 4) {
        capacity *= 2;
    }
    slots_.resize(capacity);
    names_.reserve(expected);
}

std::size_t NameTable::Locate(std::uint64_t hash, std::uint32_t scope,
                              std::string_view name) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.tag == 0 || (slot.tag == tag && slot.scope == scope &&
                              AsciiEqualIgnoringCase(names_[slot.name], name))) {
            return i;
        }
    }
}

std::pair<std::uint32_t, bool> NameTable::Insert(std::uint32_t scope, std::string_view name,
                                                 std::uint32_t value) {
    // Load factor at most 3/4 keeps probes short.
    if ((names_.size() + 1) * 4 > slots_.size() * 3) {
        Grow();
    }
    const std::uint64_t hash = Hash(scope, name);
    Slot& slot = slots_[Locate(hash, scope, name)];
    if (slot.tag != 0) {
        return {slot.value, false};
    }
    slot = Slot{Tag(hash), scope, value, static_cast<std::uint32_t>(names_.size())};
    names_.push_back(name);
    return {value, true};
}

std::optional<std::uint32_t> NameTable::Find(std::uint32_t scope, std::string_view name) const {
    const Slot& slot = slots_[Locate(Hash(scope, name), scope, name)];
    return slot.tag != 0 ? std::optional(slot.value) : std::nullopt;
}

void NameTable::Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.tag != 0) {
            const std::uint64_t hash = Hash(slot.scope, names_[slot.name]);
            std::size_t i = hash & mask;
            while (slots_[i].tag != 0) {
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }
}

} // namespace zolt
