#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/AsciiCase.hpp"
#include "platform/DirectoryEnumerator.hpp"
#include "platform/PathWalk.hpp"
#include "platform/PathWalkSteps.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt::test {

// An in-memory tree of files, folders and links that reports facts the way a
// file system holds them, walked by the program's own walk (WalkOver) and
// listed as a folder listing lists. It reports; it decides nothing.
//
// Two kinds of tree:
// - Windows: drives ("C:\..."), "\" separates, names match without regard
//   to case, "." and ".." come first in every folder but a drive root;
// - Posix: one root "/", "/" separates, names match exactly, "." and ".."
//   come first in every folder, the root included.
// Every entry has an owner, group and mode (by default the tree's, group 0),
// the Windows attributes the test gives it, and a link its target. The user
// is kUser, whose private group kUserGroup is (User()); the user may execute
// what has an execute bit, and create files in a folder unless it is marked
// otherwise. Counts every listing opened and closed.
class MemoryTree final : public Walker, public DirectoryEnumerator {
public:
    static constexpr uid_t kUser = 1000;
    static constexpr gid_t kUserGroup = 1000;

    enum class Style { Windows, Posix };

    // A Windows tree's entries are the user's by default, a Posix tree's
    // root's, all 0755.
    explicit MemoryTree(Style style = Style::Windows)
        : style_(style),
          defaultOwnership_(style == Style::Windows ? Ownership{kUser, 0755} : Ownership{0, 0755}) {
        if (style_ == Style::Posix) {
            auto root = std::make_unique<Node>();
            root->name = "/";
            root->folder = true;
            root->ownership = defaultOwnership_;
            roots_.push_back(std::move(root));
        }
    }

    // Adds a file, or a folder when path ends with the separator. Missing
    // folders on the way are added as plain folders.
    void Add(std::string_view path, std::uint32_t attributes = 0) {
        Add(path, attributes, defaultOwnership_);
    }
    void Add(std::string_view path, std::uint32_t attributes, Ownership ownership) {
        Node* node = AddNode(path);
        node->attributes = attributes;
        node->ownership = ownership;
    }
    void Add(std::string_view path, Ownership ownership) { Add(path, 0, ownership); }

    // Adds a link at path to target: a full path or one relative to the
    // link's folder; it may name another link or nothing.
    void AddLink(std::string_view path, std::string_view target,
                 Ownership ownership = {kUser, 0777}) {
        Node* node = AddNode(path);
        node->link = target;
        node->ownership = ownership;
    }

    // The folder at path (added when missing) is one the user may not create
    // files in, or lies on a file system of that type.
    void RefuseNewFiles(std::string_view folder) { AddFolder(folder)->acceptsNewFiles = false; }
    void SetFileSystem(std::string_view folder, std::string type) {
        AddFolder(folder)->fileSystem = std::move(type);
    }

    [[nodiscard]] Arrival Walk(std::string_view absolutePath, StepJudge& judge,
                               Wants wants = {}) const override {
        return WalkOver<Steps>::Walk(Steps{this}, absolutePath, judge, wants);
    }
    [[nodiscard]] Arrival Step(const Arrival& folder, std::string_view name, StepJudge& judge,
                               Wants wants = {}) const override {
        return WalkOver<Steps>::Step(Steps{this}, folder, name, judge, wants);
    }

    [[nodiscard]] std::unique_ptr<DirectoryEnumeration> Open(const Arrival& folder) const override {
        ++opened_;
        auto listing = std::make_unique<Listing>(closed_);
        const Node* node = folder.end() == Arrival::End::Reached && folder.entered()
                               ? Resolved(folder.path())
                               : nullptr;
        if (node == nullptr || !node->folder) {
            return listing;
        }
        listing->read = &(*read_)[node];
        if (node->parent != nullptr || style_ == Style::Posix) {
            listing->entries.push_back(Entry(".", node));
            listing->entries.push_back(Entry("..", node->parent ? node->parent : node));
        }
        for (const auto& child : node->children) {
            listing->entries.push_back(Entry(child->name, child.get()));
        }
        return listing;
    }

    // The user, whose account facts say kUserGroup is the user's own.
    [[nodiscard]] UserFacts User() const { return {kUser, &accounts_}; }

    [[nodiscard]] int Opened() const { return opened_; }
    [[nodiscard]] int Closed() const { return *closed_; }
    // How many entries the listings handed out, for each folder listed.
    [[nodiscard]] std::size_t Read(std::string_view folder) const {
        const Node* node = Resolved(folder);
        const auto it = read_->find(node);
        return it == read_->end() ? 0 : it->second;
    }

private:
    struct Node {
        std::string name;
        bool folder = false;
        Node* parent = nullptr;
        std::uint32_t attributes = 0;
        Ownership ownership{kUser, 0755};
        std::string link;
        bool acceptsNewFiles = true;
        std::string fileSystem;
        std::vector<std::unique_ptr<Node>> children;
    };

    class UserAccounts final : public Accounts {
    public:
        [[nodiscard]] AccountFacts Of(uid_t uid) const override {
            return uid == kUser ? AccountFacts{kUser, "user", kUserGroup, "user", {}, {kUser}}
                                : AccountFacts{uid, {}, std::nullopt, {}, {}, {}};
        }
    };

    static FileKind KindOf(const Node& node) {
        return !node.link.empty() ? FileKind::Link
               : node.folder      ? FileKind::Directory
                                  : FileKind::Regular;
    }

    static StepFacts StepOf(const Node& node) { return {node.name, KindOf(node), node.ownership}; }

    static FileId IdOf(const Node& node) {
        return {1, static_cast<ino_t>(reinterpret_cast<std::uintptr_t>(&node))};
    }

    // The walk's view of the tree, one step at a time.
    struct Steps {
        const MemoryTree* tree;

        using Handle = const Node*;
        using Entry = const Node*;
        using Opened = OpenedStep<Handle>;

        [[nodiscard]] char Separator() const { return tree->Separator(); }

        [[nodiscard]] ParsedPath Parse(std::string_view path) const {
            ParsedPath parsed;
            std::deque<std::string> parts = tree->Split(path);
            if (tree->style_ == Style::Posix) {
                parsed.absolute = path.starts_with('/');
                parsed.root = parsed.absolute ? "/" : "";
            } else if (!parts.empty() && parts.front().ends_with(':')) {
                parsed.absolute = true;
                parsed.root = parts.front();
                parts.pop_front();
            }
            for (std::string& part : parts) {
                if (part != ".") {
                    parsed.names.push_back(std::move(part));
                }
            }
            return parsed;
        }

        [[nodiscard]] std::string Join(const std::string& root,
                                       const std::vector<std::string>& names) const {
            std::string path = tree->style_ == Style::Posix ? "" : root;
            for (const std::string& name : names) {
                path += Separator();
                path += name;
            }
            return names.empty() ? (tree->style_ == Style::Posix ? "/" : root + Separator()) : path;
        }

        [[nodiscard]] std::optional<Opened> OpenRoot(const std::string& root) const {
            const Node* node = tree->Find(tree->roots_, root);
            if (node == nullptr) {
                return std::nullopt;
            }
            return Opened{node, StepOf(*node), IdOf(*node)};
        }

        [[nodiscard]] StepLookup<Handle> Open(const Handle& in, const std::string& name) const {
            const Node* node = tree->Find(in->children, name);
            if (node == nullptr) {
                return {std::nullopt, true};
            }
            StepFacts facts = StepOf(*node);
            facts.name = name;
            return {Opened{node, std::move(facts), IdOf(*node)}, false};
        }

        [[nodiscard]] StepLookup<Handle> LookLast(const Handle& in, const std::string& name) const {
            return Open(in, name);
        }

        [[nodiscard]] std::optional<std::string> ReadLink(const Handle& link) const {
            return link->link;
        }

        [[nodiscard]] bool MakeFolder(const Handle& in, const std::string& name) const {
            auto added = std::make_unique<Node>();
            added->name = name;
            added->folder = true;
            added->parent = const_cast<Node*>(in); // NOLINT: the tree is the test's own
            added->ownership = {kUser, 0700};
            const_cast<Node*>(in)->children.push_back(std::move(added)); // NOLINT
            return true;
        }

        [[nodiscard]] ReadOpen<Entry> OpenToRead(const Handle& in, const std::string& name,
                                                 const FileId&, StepFacts&) const {
            return {tree->Find(in->children, name), false};
        }
        [[nodiscard]] std::optional<ListedRead<Entry>> ReadListed(const Handle& in,
                                                                  const std::string& name) const {
            const Node* node = tree->Find(in->children, name);
            if (node == nullptr || KindOf(*node) != FileKind::Regular) {
                return std::nullopt;
            }
            StepFacts facts = StepOf(*node);
            facts.name = name;
            return ListedRead<Entry>{node, std::move(facts), IdOf(*node)};
        }
        [[nodiscard]] Entry OpenToList(const Handle& folder) const { return folder; }

        [[nodiscard]] bool MayExecute(const Handle& in, const std::string& name) const {
            const Node* node = tree->Find(in->children, name);
            return node != nullptr && !node->folder && node->link.empty() &&
                   (node->ownership.mode & 0111) != 0;
        }
        [[nodiscard]] bool MayCreate(const Handle& in) const { return in->acceptsNewFiles; }

        [[nodiscard]] UniqueFd Keep(Entry&&) const { return UniqueFd(-1); }
        [[nodiscard]] std::shared_ptr<const UniqueFd> KeepFolder(const Handle&) const {
            return nullptr;
        }

        [[nodiscard]] std::optional<Handle> Reopen(const std::shared_ptr<const UniqueFd>&,
                                                   const Arrival& entered) const {
            const Node* node = tree->Resolved(entered.path());
            return node ? std::optional<Handle>(node) : std::nullopt;
        }
    };

    class Entry final : public FolderEntry {
    public:
        Entry(std::string name, const Node* node) : name_(std::move(name)), node_(node) {}
        [[nodiscard]] const std::string& Name() const override { return name_; }
        FileKind Kind() override { return KindOf(*node_); }
        std::optional<Ownership> Owner() override { return node_->ownership; }
        std::string FileSystem() override { return node_->folder ? node_->fileSystem : ""; }
        bool UserMayExecute() override {
            return KindOf(*node_) == FileKind::Regular && (node_->ownership.mode & 0111) != 0;
        }
        std::uint32_t WindowsAttributes() override { return node_->attributes; }

    private:
        std::string name_;
        const Node* node_;
    };

    struct Listing final : DirectoryEnumeration {
        explicit Listing(std::shared_ptr<int> closed) : closed(std::move(closed)) {}
        Listing(const Listing&) = delete;
        Listing& operator=(const Listing&) = delete;
        ~Listing() override { ++*closed; }
        FolderEntry* Next() override {
            if (next == entries.size()) {
                return nullptr;
            }
            if (read != nullptr) {
                ++*read;
            }
            return &entries[next++];
        }
        std::shared_ptr<int> closed;
        std::vector<Entry> entries;
        std::size_t next = 0;
        std::size_t* read = nullptr;
    };

    [[nodiscard]] char Separator() const { return style_ == Style::Posix ? '/' : '\\'; }

    [[nodiscard]] std::deque<std::string> Split(std::string_view path) const {
        std::deque<std::string> parts;
        std::size_t start = 0;
        while (start < path.size()) {
            const auto end = std::min(path.find(Separator(), start), path.size());
            if (end > start) {
                parts.emplace_back(path.substr(start, end - start));
            }
            start = end + 1;
        }
        return parts;
    }

    [[nodiscard]] Node* Find(const std::vector<std::unique_ptr<Node>>& nodes,
                             std::string_view name) const {
        for (const auto& node : nodes) {
            if (style_ == Style::Posix ? node->name == name
                                       : AsciiEqualIgnoringCase(node->name, name)) {
                return node.get();
            }
        }
        return nullptr;
    }

    // The node a path free of links and dots names (a walk's path).
    [[nodiscard]] const Node* Resolved(std::string_view path) const {
        std::deque<std::string> parts = Split(path);
        const Node* node = nullptr;
        if (style_ == Style::Posix) {
            node = roots_.front().get();
        } else {
            if (parts.empty()) {
                return nullptr;
            }
            node = Find(roots_, parts.front());
            parts.pop_front();
        }
        for (const std::string& part : parts) {
            if (node == nullptr) {
                return nullptr;
            }
            node = Find(node->children, part);
        }
        return node;
    }

    Node* AddFolder(std::string_view path) {
        Node* node = AddNode(path);
        node->folder = true;
        return node;
    }

    Node* AddNode(std::string_view path) {
        const std::deque<std::string> parts = Split(path);
        Node* node = style_ == Style::Posix ? roots_.front().get() : nullptr;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::vector<std::unique_ptr<Node>>& siblings = node ? node->children : roots_;
            Node* child = Find(siblings, parts[i]);
            if (child == nullptr) {
                auto added = std::make_unique<Node>();
                added->name = parts[i];
                added->folder = true;
                added->parent = node;
                added->ownership = defaultOwnership_;
                child = added.get();
                siblings.push_back(std::move(added));
            }
            node = child;
        }
        node->folder = path.ends_with(Separator());
        return node;
    }

    Style style_;
    Ownership defaultOwnership_;
    std::vector<std::unique_ptr<Node>> roots_;
    UserAccounts accounts_;
    mutable int opened_ = 0;
    std::shared_ptr<int> closed_ = std::make_shared<int>(0);
    std::shared_ptr<std::map<const Node*, std::size_t>> read_ =
        std::make_shared<std::map<const Node*, std::size_t>>();
};

} // namespace zolt::test
