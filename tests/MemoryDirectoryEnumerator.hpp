#pragma once

#include "platform/AsciiCase.hpp"
#include "platform/DirectoryEnumerator.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace zolt::test {

// An in-memory tree of drives with the Windows enumeration's rules: "\"
// separates, names match without regard to case, "." and ".." come first in
// every folder but a drive root, "*.EXE" matches a case-insensitive ".EXE"
// extension. Attributes are whatever the test sets. Counts every enumeration
// opened and closed.
//
// Every file and folder also has an owner and mode (by default kUser's, 0755)
// and "*.EXE" lists only what the real enumerator would let through to the
// user kUser: a file that passes OnlyUserOrRootWrote in a folder that passes
// OnlyUserOrRootFill, and for a link the same of its final target and of the
// target's folder, and in a sticky open folder a link of the user or root. A
// link is listed with its target's attributes.
class MemoryDirectoryEnumerator final : public DirectoryEnumerator {
public:
    static constexpr uid_t kUser = 1000;

    // Adds a file, or a folder when path ends with "\". Missing folders on the
    // way are added as plain folders.
    void Add(std::string_view path, std::uint32_t attributes = 0,
             Ownership ownership = {kUser, 0755}) {
        AddNode(path, attributes)->ownership = ownership;
    }

    // Adds a link at path to target, a full path that may name another link or
    // nothing.
    void AddLink(std::string_view path, std::string_view target,
                 Ownership ownership = {kUser, 0777}) {
        Node* node = AddNode(path, 0);
        node->link = target;
        node->ownership = ownership;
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
            const Node* target = Target(child.get());
            if (namePattern == "*.EXE" && !Collectable(*folder, *child, target)) {
                continue;
            }
            std::uint32_t attributes = child->attributes;
            if (!child->link.empty()) {
                attributes = target == nullptr ? std::uint32_t{kAttrSystem}
                             : (target->attributes & kAttrDirectory) != 0
                                 ? kAttrDirectory | kAttrSystem
                                 : target->attributes;
            }
            all.push_back({child->name, attributes});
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
        Ownership ownership{kUser, 0755};
        std::string link;
    };

    Node* AddNode(std::string_view path, std::uint32_t attributes) {
        Node* node = nullptr;
        std::size_t start = 0;
        while (start < path.size()) {
            const auto end = std::min(path.find('\\', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            const bool last = end + 1 >= path.size();
            std::vector<std::unique_ptr<Node>>& siblings = node ? node->children : drives_;
            Node* child = Find(siblings, part);
            if (child == nullptr) {
                siblings.push_back(std::make_unique<Node>(
                    Node{std::string(part), kAttrDirectory, node, {}, {kUser, 0755}, {}}));
                child = siblings.back().get();
            }
            if (last) {
                child->attributes =
                    attributes | (end < path.size() ? std::uint32_t{kAttrDirectory} : 0U);
            }
            node = child;
            start = end + 1;
        }
        return node;
    }

    // The final target of a link (the node itself when it is none); null when
    // the chain ends nowhere or loops.
    const Node* Target(const Node* node) const {
        for (int hops = 0; node != nullptr && !node->link.empty(); ++hops) {
            if (hops == 40) {
                return nullptr;
            }
            node = Resolve(node->link);
        }
        return node;
    }

    static bool Collectable(const Node& folder, const Node& entry, const Node* target) {
        if (target == nullptr || (target->attributes & kAttrDirectory) != 0 ||
            !OnlyUserOrRootWrote(target->ownership, kUser) ||
            !OnlyUserOrRootFill(folder.ownership, kUser)) {
            return false;
        }
        if (entry.link.empty()) {
            return true;
        }
        const bool folderOpenToOthers = (folder.ownership.mode & (S_IWGRP | S_IWOTH)) != 0;
        const bool linkOwnerTrusted = entry.ownership.owner == 0 || entry.ownership.owner == kUser;
        return target->parent != nullptr && OnlyUserOrRootFill(target->parent->ownership, kUser) &&
               (!folderOpenToOthers || linkOwnerTrusted);
    }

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
