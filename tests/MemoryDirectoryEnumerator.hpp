#pragma once

#include "AsciiCase.hpp"
#include "DirectoryEnumerator.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::test {

// An in-memory tree of drives with the Windows enumeration's rules: "\"
// separates, names match without regard to case, "." and ".." come first in
// every folder but a drive root, "*.EXE" matches a case-insensitive ".EXE"
// extension. Attributes are whatever the test sets. Counts every enumeration
// opened and closed.
class MemoryDirectoryEnumerator final : public DirectoryEnumerator {
public:
    // Adds a file, or a folder when path ends with "\". Missing folders on the
    // way are added as plain folders.
    void Add(std::string_view path, std::uint32_t attributes = 0) {
        Node* node = nullptr;
        std::size_t start = 0;
        while (start < path.size()) {
            const auto end = std::min(path.find('\\', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            const bool last = end + 1 >= path.size();
            std::vector<std::unique_ptr<Node>>& siblings = node ? node->children : drives_;
            Node* child = Find(siblings, part);
            if (child == nullptr) {
                siblings.push_back(
                    std::make_unique<Node>(Node{std::string(part), kAttrDirectory, node, {}}));
                child = siblings.back().get();
            }
            if (last) {
                child->attributes =
                    attributes | (end < path.size() ? std::uint32_t{kAttrDirectory} : 0U);
            }
            node = child;
            start = end + 1;
        }
    }

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration>
    Open(std::string_view pattern, std::uint32_t accepted) const override {
        ++opened_;
        auto enumeration = std::make_unique<Enumeration>(closed_);
        const auto cut = pattern.rfind('\\');
        if (cut == std::string_view::npos) {
            return enumeration;
        }
        const Node* folder = Resolve(pattern.substr(0, cut));
        const std::string_view namePattern = pattern.substr(cut + 1);
        if (folder == nullptr || (folder->attributes & kAttrDirectory) == 0) {
            return enumeration;
        }
        std::vector<FoundEntry> all;
        if (folder->parent != nullptr) {
            all.push_back({".", kAttrDirectory});
            all.push_back({"..", kAttrDirectory});
        }
        for (const auto& child : folder->children) {
            all.push_back({child->name, child->attributes});
        }
        constexpr std::uint32_t kSpecial =
            kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;
        for (const FoundEntry& entry : all) {
            if (Matches(namePattern, entry.name) &&
                (entry.attributes & kSpecial & ~accepted) == 0) {
                enumeration->entries.push_back(entry);
            }
        }
        return enumeration;
    }

    [[nodiscard]] int Opened() const { return opened_; }
    [[nodiscard]] int Closed() const { return *closed_; }

private:
    struct Node {
        std::string name;
        std::uint32_t attributes;
        Node* parent;
        std::vector<std::unique_ptr<Node>> children;
    };

    struct Enumeration final : DirectoryEnumeration {
        explicit Enumeration(std::shared_ptr<int> closed) : closed(std::move(closed)) {}
        ~Enumeration() override { ++*closed; }
        bool Next(FoundEntry& entry) override {
            if (next == entries.size()) {
                return false;
            }
            entry = entries[next++];
            return true;
        }
        std::shared_ptr<int> closed;
        std::vector<FoundEntry> entries;
        std::size_t next = 0;
    };

    static bool Matches(std::string_view pattern, std::string_view name) {
        if (pattern == "*") {
            return true;
        }
        if (pattern == "*.EXE") {
            return name.size() >= 4 && AsciiEqualIgnoringCase(name.substr(name.size() - 4), ".EXE");
        }
        return false;
    }

    static Node* Find(const std::vector<std::unique_ptr<Node>>& nodes, std::string_view name) {
        for (const auto& node : nodes) {
            if (AsciiEqualIgnoringCase(node->name, name)) {
                return node.get();
            }
        }
        return nullptr;
    }

    const Node* Resolve(std::string_view folder) const {
        const Node* node = nullptr;
        std::size_t start = 0;
        while (start < folder.size()) {
            const auto end = std::min(folder.find('\\', start), folder.size());
            const std::string_view part = folder.substr(start, end - start);
            if (node == nullptr) {
                node = Find(drives_, part);
            } else if (part == "..") {
                node = node->parent != nullptr ? node->parent : node;
            } else if (part != "." && !part.empty()) {
                node =
                    (node->attributes & kAttrDirectory) != 0 ? Find(node->children, part) : nullptr;
            }
            if (node == nullptr) {
                return nullptr;
            }
            start = end + 1;
        }
        return node;
    }

    std::vector<std::unique_ptr<Node>> drives_;
    mutable int opened_ = 0;
    std::shared_ptr<int> closed_ = std::make_shared<int>(0);
};

} // namespace zolt::test
