/*
 * Keeps a tree of nodes in memory and answers folder listings and path questions from it. Add and
 * AddLink grow the tree through AddNode; Open and Path both resolve their argument with Walk,
 * which follows links and records the steps it took. An Entry goes back to the tree through Path
 * when asked about its target, so links are resolved in one place. Listings and entries hold plain
 * pointers to the nodes, so the tree must live as long as they are read.
 */
#pragma once

#include "platform/AsciiCase.hpp"
#include "platform/DirectoryEnumerator.hpp"

#include <algorithm>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::test {

// An in-memory tree of drives that reports facts the way a Windows file
// system holds them: "\" separates, names match without regard to case, "."
// and ".." come first in every folder but a drive root. Every entry has an
// owner, group and mode (by default the user's, 0755, group 0), the Windows
// attributes the test gives it, and a link its target. The user is kUser,
// whose private group kUserGroup is; the user may execute what has an
// execute bit. It reports; it decides nothing. Counts every listing opened
// and closed.
class MemoryDirectoryEnumerator final : public DirectoryEnumerator {
public:
    static constexpr uid_t kUser = 1000;
    static constexpr gid_t kUserGroup = 1000;

    // Adds a file, or a folder when path ends with "\". Missing folders on the
    // way are added as plain folders.
    void Add(std::string_view path, std::uint32_t attributes = 0,
             Ownership ownership = {kUser, 0755}) {
        // AddNode has already set folder from the trailing "\". Adding a path again reuses its
        // node: the children stay, but attributes and ownership are replaced, by the defaults when
        // none are given.
        Node* node = AddNode(path);
        node->attributes = attributes;
        node->ownership = ownership;
    }

    // Adds a link at path to target: a full path ("C:\...") or one relative
    // to the link's folder; it may name another link or nothing.
    void AddLink(std::string_view path, std::string_view target,
                 Ownership ownership = {kUser, 0777}) {
        Node* node = AddNode(path);
        // Kept as text and looked up on each walk, so the target may be added later. An empty
        // target would make no link, since KindOf and Walk know a link by its non-empty text.
        node->link = target;
        node->ownership = ownership;
    }

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration>
    Open(std::string_view folder) const override {
        // Counted before the walk, so an opening that finds nothing counts too, and its empty
        // listing is counted as closed like the others.
        ++opened_;
        auto listing = std::make_unique<Listing>(closed_);
        const Walked walked = Walk(folder);
        // A missing path, a broken link and a file give an empty listing, not null. For a link to
        // a folder, node is that folder, so ".." below is the target's parent and not the link's.
        const Node* node = walked.facts.reached ? walked.node : nullptr;
        if (node == nullptr || !node->folder) {
            return listing;
        }
        if (node->parent != nullptr) {
            listing->entries.push_back(Entry(*this, ".", node));
            listing->entries.push_back(Entry(*this, "..", node->parent));
        }
        for (const auto& child : node->children) {
            listing->entries.push_back(Entry(*this, child->name, child.get()));
        }
        return listing;
    }

    [[nodiscard]] PathFacts Path(std::string_view path) const override { return Walk(path).facts; }

    [[nodiscard]] AccountFacts User() const override {
        return AccountFacts{kUser, "user", kUserGroup, "user", {}, {kUser}};
    }

    [[nodiscard]] int Opened() const { return opened_; }
    [[nodiscard]] int Closed() const { return *closed_; }

private:
    // Each node is owned by its parent's children, or by drives_ when parent is null. The
    // unique_ptr keeps its address fixed while siblings are added, which parent and the entries
    // rely on.
    struct Node {
        std::string name;
        bool folder = false;
        Node* parent = nullptr;
        std::uint32_t attributes = 0;
        Ownership ownership{kUser, 0755};
        std::string link;
        std::vector<std::unique_ptr<Node>> children;
    };

    static FileKind KindOf(const Node& node) {
        return !node.link.empty() ? FileKind::Link
               : node.folder      ? FileKind::Directory
                                  : FileKind::Regular;
    }

    static StepFacts StepOf(const Node& node) { return {node.name, KindOf(node), node.ownership}; }

    // Climbs to the drive, putting each name in front: x in folder a of C: gives "x", then "a\x",
    // then "C:\a\x".
    static std::string FullPath(const Node* node) {
        std::string path = node->name;
        for (node = node->parent; node != nullptr; node = node->parent) {
            path = node->name + "\\" + path;
        }
        return path;
    }

    // Takes its name apart from the node because "." and ".." stand for nodes with names of their
    // own. Kind, Owner and WindowsAttributes speak of the entry itself, TargetKind and
    // UserMayExecute of what it leads to.
    class Entry final : public FolderEntry {
    public:
        Entry(const MemoryDirectoryEnumerator& tree, std::string name, const Node* node)
            : tree_(&tree), name_(std::move(name)), node_(node) {}
        [[nodiscard]] const std::string& Name() const override { return name_; }
        FileKind Kind() override { return KindOf(*node_); }
        std::optional<Ownership> Owner() override { return node_->ownership; }
        FileKind TargetKind() override {
            const StepFacts* final = Target();
            return final == nullptr ? FileKind::Missing : final->kind;
        }
        std::string FileSystem() override { return {}; }
        bool UserMayExecute() override {
            const StepFacts* final = Target();
            // One execute bit is enough, whoever owns the target: 0744 & 0111 leaves 0100, while
            // 0644 & 0111 leaves 0.
            return final != nullptr && (final->ownership.mode & 0111) != 0;
        }
        std::uint32_t WindowsAttributes() override { return node_->attributes; }

    private:
        const StepFacts* Target() {
            // Walked on first need and then kept for both callers; a change of the tree after that
            // is not seen by this entry.
            if (!target_) {
                target_ = tree_->Path(FullPath(node_));
            }
            return target_->Final();
        }
        const MemoryDirectoryEnumerator* tree_;
        std::string name_;
        const Node* node_;
        std::optional<PathFacts> target_;
    };

    struct Listing final : DirectoryEnumeration {
        explicit Listing(std::shared_ptr<int> closed) : closed(std::move(closed)) {}
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
        // The listing shares ownership of the counter, so it can still count when it is destroyed
        // after the enumerator.
        ~Listing() override { ++*closed; }
        // The pointer leads into entries, which Open has filled before handing the listing out, so
        // it holds until the listing is destroyed.
        FolderEntry* Next() override { return next == entries.size() ? nullptr : &entries[next++]; }
        std::shared_ptr<int> closed;
        std::vector<Entry> entries;
        std::size_t next = 0;
    };

    static std::deque<std::string> Split(std::string_view path) {
        std::deque<std::string> parts;
        std::size_t start = 0;
        while (start < path.size()) {
            // Without a further "\" find gives npos, which min cuts to the path's length; start
            // then passes the end and the loop stops. Empty parts are dropped: "C:\a\" gives "C:"
            // and "a".
            const auto end = std::min(path.find('\\', start), path.size());
            if (end > start) {
                parts.emplace_back(path.substr(start, end - start));
            }
            start = end + 1;
        }
        return parts;
    }

    static Node* Find(const std::vector<std::unique_ptr<Node>>& nodes, std::string_view name) {
        for (const auto& node : nodes) {
            if (AsciiEqualIgnoringCase(node->name, name)) {
                return node.get();
            }
        }
        return nullptr;
    }

    Node* AddNode(std::string_view path) {
        const std::deque<std::string> parts = Split(path);
        Node* node = nullptr;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            // The first part is looked up among the drives, later ones in the folder before them.
            // A name that differs only in case finds the existing node, which keeps its first
            // spelling.
            std::vector<std::unique_ptr<Node>>& siblings = node ? node->children : drives_;
            Node* child = Find(siblings, parts[i]);
            if (child == nullptr) {
                auto added = std::make_unique<Node>();
                added->name = parts[i];
                added->folder = true;
                added->parent = node;
                child = added.get();
                siblings.push_back(std::move(added));
            }
            node = child;
        }
        // Applies to an existing node as well: a folder named again must end with "\" to remain
        // one.
        node->folder = path.ends_with('\\');
        return node;
    }

    struct Walked {
        PathFacts facts;
        const Node* node = nullptr; // where the walk ended
    };

    // The kernel's way to path, over the tree: see PathFacts.
    Walked Walk(std::string_view path) const {
        Walked walked;
        std::deque<std::string> pending = Split(path);
        if (pending.empty()) {
            return walked;
        }
        const Node* node = Find(drives_, pending.front());
        pending.pop_front();
        if (node == nullptr) {
            return walked;
        }
        // The folders from the drive down to where the walk stands, with links already replaced by
        // their targets. It is never empty, so back() is valid.
        std::vector<const Node*> chain{node};
        for (int links = 0; !pending.empty();) {
            const std::string part = std::move(pending.front());
            pending.pop_front();
            const Node* here = chain.back();
            // A part is still pending, and a file cannot be entered, not even for "." or "..".
            if (!here->folder) {
                return walked;
            }
            if (part == ".") {
                continue;
            }
            if (part == "..") {
                if (chain.size() > 1) {
                    chain.pop_back();
                }
                continue;
            }
            const Node* next = Find(here->children, part);
            if (next == nullptr) {
                return walked;
            }
            if (next->link.empty()) {
                chain.push_back(next);
                continue;
            }
            // Recorded before the link is followed, so the facts show it even when its target
            // turns out to be missing.
            std::vector<StepFacts> hop;
            for (const Node* step : chain) {
                hop.push_back(StepOf(*step));
            }
            hop.push_back(StepOf(*next));
            walked.facts.chains.push_back(std::move(hop));
            std::deque<std::string> target = Split(next->link);
            // The 41st link ends the walk: a link to itself leaves 41 chains and no node.
            if (++links > 40 || target.empty()) {
                return walked;
            }
            if (target.front().ends_with(':')) {
                const Node* drive = Find(drives_, target.front());
                if (drive == nullptr) {
                    return walked;
                }
                // A full target starts again from its drive. A relative one keeps chain, which
                // still ends at the link's folder because the link was not pushed.
                chain.assign(1, drive);
                target.pop_front();
            }
            // The target's parts go before what was left. For "C:\a\l\x" with l leading to "..\b",
            // pending becomes "..", "b", "x"; the chains are C:, a, l and then C:, b, x.
            pending.insert(pending.begin(), target.begin(), target.end());
        }
        std::vector<StepFacts> last;
        for (const Node* step : chain) {
            last.push_back(StepOf(*step));
        }
        walked.facts.chains.push_back(std::move(last));
        walked.facts.reached = true;
        walked.node = chain.back();
        return walked;
    }

    std::vector<std::unique_ptr<Node>> drives_;
    mutable int opened_ = 0;
    std::shared_ptr<int> closed_ = std::make_shared<int>(0);
};

} // namespace zolt::test
