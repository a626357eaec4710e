#pragma once

// The walk itself, over the steps of a file system: the running system's
// (SystemWalker) or a tree a test holds in memory. A step source shows the
// walk one step at a time and decides nothing; every rule of the way (links,
// "..", the link limit, what is opened at the end) is here, once.
//
// A Steps type provides (the shapes below):
//   Handle                          an open step (copyable: steps share it)
//   Entry                           what the end is opened as (movable)
//   Separator() -> char
//   Parse(path) -> ParsedPath
//   Join(root, names) -> string     the path of a way
//   OpenRoot(root) -> optional<OpenedStep<Handle>>
//   Open(in, name) -> StepLookup<Handle>
//   LookLast(in, name) -> StepLookup<Handle>  as Open, for the path's last
//                                   name: the handle may be left unopened
//                                   (the walk opens a folder or link again)
//   ReadLink(link) -> optional<string>
//   MakeFolder(in, name) -> bool
//   OpenToRead(in, name, id, facts&) -> ReadOpen<Entry>
//   ReadListed(in, name) -> optional<ListedRead<Entry>>   a regular file, opened
//                                   for reading at once; nothing for any other
//   OpenToList(folder) -> Entry
//   MayExecute(in, name) -> bool, MayCreate(in) -> bool
//   Keep(Entry&&) -> UniqueFd       what an Arrival holds (nothing for a tree in memory)
//   KeepFolder(const Handle&) -> shared_ptr<const UniqueFd>
//   Reopen(kept folder, const Arrival& entered) -> optional<Handle>

#include "platform/PathWalk.hpp"

#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

// A path as a walk takes it: from a root (when absolute), the names in order,
// "" and "." left out.
struct ParsedPath {
    bool absolute = false;
    std::string root;
    std::vector<std::string> names;
};

// A step opened, and its facts.
template <typename Handle> struct OpenedStep {
    Handle handle;
    StepFacts facts;
    FileId id;
};

// A name looked up in a folder: opened, or missing, or neither (it could not
// be opened or read).
template <typename Handle> struct StepLookup {
    std::optional<OpenedStep<Handle>> opened;
    bool missing = false;
};

// The entry opened for reading: its handle (none: the user may not read it),
// or changed since the step saw it.
template <typename Handle> struct ReadOpen {
    Handle handle;
    bool changed = false;
};

// A name opened for reading at once, and the facts of what it opened.
template <typename Entry> struct ListedRead {
    Entry entry;
    StepFacts facts;
    FileId id;
};

template <typename Steps> class WalkOver {
public:
    using Handle = typename Steps::Handle;

    static Arrival Walk(const Steps& steps, std::string_view absolutePath, StepJudge& judge,
                        Wants wants) {
        Arrival walk;
        walk.asked_ = absolutePath;
        const auto parsed = steps.Parse(absolutePath);
        if (!parsed.absolute) {
            return walk;
        }
        std::vector<Stand> stands;
        if (!EnterRoot(steps, parsed.root, judge, stands, walk)) {
            return walk;
        }
        std::deque<Pending> pending;
        Prepend(parsed.names, false, pending);

        int links = 0;
        bool made = false; // the folder just made, to look up again once
        while (!pending.empty()) {
            Pending step = std::move(pending.front());
            pending.pop_front();
            if (step.name == "..") {
                if (stands.size() > 1) {
                    stands.pop_back();
                }
                continue;
            }
            const bool last = pending.empty();
            auto result = Lookup(steps, stands.back().handle, step.name, last, wants);
            if (!result.opened) {
                if (result.missing && wants.makePrivateFolders && !last && !step.fromLink &&
                    !made) {
                    if (!steps.MakeFolder(stands.back().handle, step.name)) {
                        return EndAt(steps, Arrival::End::Blocked, stands, step, last, walk);
                    }
                    made = true;
                    pending.push_front(std::move(step));
                    continue;
                }
                return Unopened(steps, result.missing, wants, stands, step, last, walk);
            }
            made = false;
            auto& opened = *result.opened;
            const FileKind kind = opened.facts.kind;
            if (kind == FileKind::Directory && !pending.empty() && pending.front().name == "..") {
                // Gone back out of at once: nothing is looked up in it, and
                // where its ".." leads, nobody can change.
                stands.push_back({std::move(opened.handle), stands.back().note, opened.facts,
                                  opened.id, step.name});
                continue;
            }
            if (kind == FileKind::Directory && (!last || wants.list)) {
                const auto note = judge.Folder(stands.back().note, opened.facts);
                if (!note) {
                    walk.facts_ = std::move(opened.facts);
                    return EndAt(steps, Arrival::End::Refused, stands, step, last, walk);
                }
                stands.push_back(
                    {std::move(opened.handle), *note, opened.facts, opened.id, step.name});
                continue;
            }
            if (kind == FileKind::Link) {
                const auto through = judge.Link(stands.back().note, opened.facts);
                if (!through) {
                    walk.facts_ = std::move(opened.facts);
                    return EndAt(steps, Arrival::End::Refused, stands, step, last, walk);
                }
                const std::optional<std::string> target = steps.ReadLink(opened.handle);
                if (++links > kMaxLinks || !target || target->empty()) {
                    return EndAt(steps, Arrival::End::Blocked, stands, step, last, walk);
                }
                const auto to = steps.Parse(*target);
                if (to.absolute) {
                    if (to.root == stands.front().name) {
                        stands.erase(stands.begin() + 1, stands.end());
                    } else if (!EnterRoot(steps, to.root, judge, stands, walk)) {
                        walk.fromLink_ = true;
                        return walk;
                    }
                }
                for (Stand& stand : stands) {
                    stand.note = judge.Onward(*through, stand.note);
                }
                Prepend(to.names, true, pending);
                continue;
            }
            if (!last) {
                return EndAt(steps, Arrival::End::Blocked, stands, step, last, walk);
            }
            return Entry(steps, wants, stands, step, opened, walk);
        }
        return Entered(steps, wants, stands.back(), WayOf(steps, stands, nullptr), walk);
    }

    static Arrival Step(const Steps& steps, const Arrival& folder, std::string_view name,
                        StepJudge& judge, Wants wants) {
        Arrival walk;
        walk.asked_ = Child(steps, folder.asked(), name);
        auto handle = folder.end() == Arrival::End::Reached && folder.entered()
                          ? steps.Reopen(folder.folder_, folder)
                          : std::nullopt;
        if (!handle || name.empty() || name == "." || name == ".." ||
            name.find(steps.Separator()) != std::string_view::npos) {
            return walk;
        }
        std::vector<Stand> stands;
        stands.push_back(
            {std::move(*handle), folder.note(), folder.facts(), folder.id(), folder.name()});
        const Pending step{std::string(name), false};
        const std::string path = Child(steps, folder.path(), step.name);
        if (wants.read && wants.listedFile) {
            if (auto listed = steps.ReadListed(stands.back().handle, step.name)) {
                walk.facts_ = std::move(listed->facts);
                walk.id_ = listed->id;
                walk.entry_ = steps.Keep(std::move(listed->entry));
                if (wants.execute) {
                    walk.mayExecute_ = steps.MayExecute(stands.back().handle, step.name);
                }
                Arrival reached = EndAt(steps, Arrival::End::Reached, stands, step, true, walk);
                reached.path_ = path;
                return reached;
            }
        }
        auto result = Lookup(steps, stands.back().handle, step.name, true, wants);
        if (!result.opened) {
            Arrival ended = Unopened(steps, result.missing, wants, stands, step, true, walk);
            ended.path_ = path;
            return ended;
        }
        auto& opened = *result.opened;
        const FileKind kind = opened.facts.kind;
        if (kind == FileKind::Link) {
            if (!judge.Link(stands.back().note, opened.facts)) {
                walk.facts_ = std::move(opened.facts);
                Arrival refused = EndAt(steps, Arrival::End::Refused, stands, step, true, walk);
                refused.path_ = path;
                return refused;
            }
            // A link goes on as the walk of the whole path would take it.
            return Walk(steps, path, judge, wants);
        }
        if (kind == FileKind::Directory && wants.list) {
            const auto note = judge.Folder(stands.back().note, opened.facts);
            if (!note) {
                walk.facts_ = std::move(opened.facts);
                Arrival refused = EndAt(steps, Arrival::End::Refused, stands, step, true, walk);
                refused.path_ = path;
                return refused;
            }
            Stand entered{std::move(opened.handle), *note, opened.facts, opened.id, step.name};
            return Entered(steps, wants, entered, path, walk);
        }
        Arrival reached = Entry(steps, wants, stands, step, opened, walk);
        reached.path_ = path;
        return reached;
    }

private:
    // The kernel's own limit on links followed in one resolution.
    static constexpr int kMaxLinks = 40;

    struct Pending {
        std::string name;
        bool fromLink;
    };

    struct Stand {
        Handle handle;
        StepJudge::Note note;
        StepFacts facts;
        FileId id;
        std::string name;
    };

    // name below the folder at path.
    static std::string Child(const Steps& steps, const std::string& path, std::string_view name) {
        std::string child = path;
        if (child.empty() || child.back() != steps.Separator()) {
            child += steps.Separator();
        }
        child += name;
        return child;
    }

    // A name looked up in folder in. The path's last name is only looked at
    // first, as most ends are files: what the walk must stand in or follow
    // (a folder to list, a link) is opened then.
    static StepLookup<Handle> Lookup(const Steps& steps, const Handle& in, const std::string& name,
                                     bool last, Wants wants) {
        if (!last) {
            return steps.Open(in, name);
        }
        auto looked = steps.LookLast(in, name);
        if (looked.opened && (looked.opened->facts.kind == FileKind::Link ||
                              (looked.opened->facts.kind == FileKind::Directory && wants.list))) {
            return steps.Open(in, name);
        }
        return looked;
    }

    static void Prepend(const std::vector<std::string>& names, bool fromLink,
                        std::deque<Pending>& pending) {
        for (auto it = names.rbegin(); it != names.rend(); ++it) {
            pending.push_front({*it, fromLink});
        }
    }

    // Stands in the root named, when the judge lets the walk in; otherwise
    // walk says why not.
    static bool EnterRoot(const Steps& steps, const std::string& root, StepJudge& judge,
                          std::vector<Stand>& stands, Arrival& walk) {
        auto opened = steps.OpenRoot(root);
        if (!opened) {
            walk.end_ = Arrival::End::Blocked;
            return false;
        }
        const std::optional<StepJudge::Note> note = judge.Root(opened->facts);
        if (!note) {
            walk.end_ = Arrival::End::Refused;
            walk.name_ = opened->facts.name;
            walk.facts_ = std::move(opened->facts);
            walk.path_ = steps.Join(root, {});
            walk.folder_.reset();
            return false;
        }
        stands.clear();
        stands.push_back({std::move(opened->handle), *note, opened->facts, opened->id, root});
        return true;
    }

    static std::string WayOf(const Steps& steps, const std::vector<Stand>& stands,
                             const std::string* name) {
        std::vector<std::string> names;
        for (std::size_t i = 1; i < stands.size(); ++i) {
            names.push_back(stands[i].name);
        }
        if (name != nullptr) {
            names.push_back(*name);
        }
        return steps.Join(stands.front().name, names);
    }

    // Ends the walk looking up step in the folder stood in last.
    static Arrival EndAt(const Steps& steps, Arrival::End end, std::vector<Stand>& stands,
                         const Pending& step, bool last, Arrival& walk) {
        walk.end_ = end;
        walk.note_ = stands.back().note;
        walk.path_ = WayOf(steps, stands, &step.name);
        walk.name_ = step.name;
        walk.last_ = last;
        walk.fromLink_ = step.fromLink;
        walk.folder_ = steps.KeepFolder(stands.back().handle);
        return std::move(walk);
    }

    // A step that could not be opened: missing, or blocked.
    static Arrival Unopened(const Steps& steps, bool missing, Wants wants,
                            std::vector<Stand>& stands, const Pending& step, bool last,
                            Arrival& walk) {
        if (!missing) {
            return EndAt(steps, Arrival::End::Blocked, stands, step, last, walk);
        }
        if (wants.create && last && !step.fromLink) {
            walk.mayCreate_ = steps.MayCreate(stands.back().handle);
        }
        return EndAt(steps, Arrival::End::Missing, stands, step, last, walk);
    }

    // The path's own entry, not a folder entered: a regular file is opened
    // for reading when asked and its facts read from that descriptor;
    // anything else is only looked at.
    template <typename Opened>
    static Arrival Entry(const Steps& steps, Wants wants, std::vector<Stand>& stands,
                         const Pending& step, Opened& opened, Arrival& walk) {
        walk.facts_ = std::move(opened.facts);
        walk.id_ = opened.id;
        if (walk.facts_.kind == FileKind::Regular) {
            if (wants.read) {
                auto read =
                    steps.OpenToRead(stands.back().handle, step.name, walk.id_, walk.facts_);
                if (read.changed) {
                    return EndAt(steps, Arrival::End::Blocked, stands, step, true, walk);
                }
                walk.entry_ = steps.Keep(std::move(read.handle));
            }
            if (wants.execute) {
                walk.mayExecute_ = steps.MayExecute(stands.back().handle, step.name);
            }
        }
        return EndAt(steps, Arrival::End::Reached, stands, step, true, walk);
    }

    // The walk went into the folder it reached.
    static Arrival Entered(const Steps& steps, Wants wants, Stand& reached, std::string path,
                           Arrival& walk) {
        walk.end_ = Arrival::End::Reached;
        walk.entered_ = true;
        walk.note_ = reached.note;
        walk.path_ = std::move(path);
        walk.name_ = reached.facts.name;
        walk.last_ = true;
        walk.facts_ = reached.facts;
        walk.id_ = reached.id;
        if (wants.list) {
            walk.entry_ = steps.Keep(steps.OpenToList(reached.handle));
        }
        walk.folder_ = steps.KeepFolder(reached.handle);
        return std::move(walk);
    }
};

} // namespace zolt
