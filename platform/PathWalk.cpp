/*
 * Resolves a path name by name while holding a descriptor for each folder it stands in, so a
 * lookup starts from the folder that was judged and not from a path string. Two containers drive
 * the loop: pending has the names still to go, and stands has the folders from "/" to the current
 * one. A name can add a stand, remove one, put a link's target in front of pending or end the
 * walk. Once "/" is entered, the walk ends through endAt, unless the names run out inside a
 * folder.
 */
#include "platform/PathWalk.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <deque>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zolt {

namespace {

// The kernel's own limit on links followed in one resolution.
constexpr int kMaxLinks = 40;

// A name still to be looked up, and whether a link's target brought it in, in which case no folder
// is made for it.
struct Pending {
    std::string name;
    bool fromLink;
};

// The names of path in order, "" and "." left out, ahead of what is pending.
void Prepend(std::string_view path, bool fromLink, std::deque<Pending>& pending) {
    std::vector<Pending> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto end = std::min(path.find('/', start), path.size());
        const std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            parts.push_back({std::string(part), fromLink});
        }
        start = end + 1;
    }
    pending.insert(pending.begin(), parts.begin(), parts.end());
}

// A folder the walk has entered. Keeping its descriptor and note lets ".." step back without a new
// lookup or a new question to the judge.
struct Stand {
    UniqueFd fd;
    StepJudge::Note note;
    StepFacts facts;
    FileId id;
};

// The step open without access of its own, links not followed: a folder, a
// link, a fifo or a device is looked at, never opened.
UniqueFd OpenStep(int folder, const std::string& name) {
    return UniqueFd(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

// Leaves facts.name alone, and changes nothing when fstat fails.
bool Stat(int fd, StepFacts& facts, FileId& id) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return false;
    }
    facts.kind = KindOf(st.st_mode);
    facts.ownership = OwnershipOf(st);
    id = {st.st_dev, st.st_ino};
    return true;
}

} // namespace

PathWalk PathWalk::Walk(std::string_view absolutePath, StepJudge& judge, Making making) {
    PathWalk walk;
    if (!absolutePath.starts_with('/')) {
        return walk;
    }
    std::vector<Stand> stands;
    {
        UniqueFd root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        StepFacts facts{"/", FileKind::Missing, {}};
        FileId id;
        if (!root.ok() || !Stat(root.get(), facts, id)) {
            return walk;
        }
        const std::optional<StepJudge::Note> note = judge.Root(facts);
        if (!note) {
            // endAt can't serve here: it takes the folder from the last stand, and there is none
            // yet.
            walk.end = End::Refused;
            walk.facts = std::move(facts);
            walk.name = walk.facts.name;
            return walk;
        }
        stands.push_back({std::move(root), *note, std::move(facts), id});
    }

    // Ends the walk looking up step in the folder stood in last.
    const auto endAt = [&](End end, Pending step, bool last) {
        // This moves away the last stand's descriptor and walk itself, so the caller must return
        // at once. facts, id and entry have to be set before the call.
        walk.end = end;
        walk.note = stands.back().note;
        walk.folder = std::move(stands.back().fd);
        walk.name = std::move(step.name);
        walk.last = last;
        walk.fromLink = step.fromLink;
        return std::move(walk);
    };

    std::deque<Pending> pending;
    Prepend(absolutePath, false, pending);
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
        // Taken after the pop, and afresh for a link's names: in /a/l with l pointing to b/c, l is
        // last, then b is not and c is.
        const bool last = pending.empty();
        const int in = stands.back().fd.get();
        if (last) {
            // The path's own entry: a regular file is opened for reading and
            // judged on that descriptor; anything else is only looked at.
            struct stat st {};
            if (::fstatat(in, step.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return endAt(errno == ENOENT ? End::Missing : End::Blocked, std::move(step), last);
            }
            if (!S_ISLNK(st.st_mode)) {
                walk.facts = {step.name, KindOf(st.st_mode), OwnershipOf(st)};
                walk.id = {st.st_dev, st.st_ino};
                if (S_ISREG(st.st_mode)) {
                    // The name may have been swapped since fstatat. O_NOFOLLOW refuses a link,
                    // O_NONBLOCK keeps a fifo from hanging the open, and the facts are read again
                    // from the descriptor.
                    UniqueFd readable(
                        ::openat(in, step.name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
                    // A file without read permission still counts as reached: the facts stay those
                    // of fstatat and entry stays unopened.
                    if (readable.ok()) {
                        if (!Stat(readable.get(), walk.facts, walk.id) ||
                            walk.facts.kind != FileKind::Regular) {
                            return endAt(End::Blocked, std::move(step), last);
                        }
                        walk.entry = std::move(readable);
                    } else if (errno != EACCES && errno != EPERM) {
                        return endAt(End::Blocked, std::move(step), last); // changed meanwhile
                    }
                }
                return endAt(End::Reached, std::move(step), last);
            }
        }
        UniqueFd fd = OpenStep(in, step.name);
        if (!fd.ok()) {
            if (errno != ENOENT) {
                return endAt(End::Blocked, std::move(step), last);
            }
            // made allows one try per name: if the folder is missing again at the next lookup, the
            // walk ends as Missing.
            if (making == Making::PrivateFolders && !last && !step.fromLink && !made) {
                // EEXIST means someone else made the entry first; the next round opens and judges
                // whatever stands there.
                if (::mkdirat(in, step.name.c_str(), 0700) != 0 && errno != EEXIST) {
                    return endAt(End::Blocked, std::move(step), last);
                }
                made = true;
                pending.push_front(std::move(step));
                continue;
            }
            return endAt(End::Missing, std::move(step), last);
        }
        made = false;
        StepFacts facts{step.name, FileKind::Missing, {}};
        FileId id;
        if (!Stat(fd.get(), facts, id)) {
            return endAt(End::Blocked, std::move(step), last);
        }
        if (facts.kind == FileKind::Directory) {
            const std::optional<StepJudge::Note> note = judge.Folder(stands.back().note, facts);
            if (!note) {
                walk.facts = std::move(facts);
                return endAt(End::Refused, std::move(step), last);
            }
            stands.push_back({std::move(fd), *note, std::move(facts), id});
            continue;
        }
        if (facts.kind != FileKind::Link) {
            return endAt(End::Blocked, std::move(step), last);
        }
        // Asked before the target is read, so a refused link has no say in where the walk goes.
        if (!judge.Link(stands.back().note, facts)) {
            walk.facts = std::move(facts);
            return endAt(End::Refused, std::move(step), last);
        }
        std::array<char, PATH_MAX> target{};
        // The empty name reads the link that fd is open on, the one just judged, even if its name
        // now leads elsewhere.
        const ssize_t n = ::readlinkat(fd.get(), "", target.data(), target.size());
        // A full buffer may hold a cut target, so it counts as failure; the 41st link does too.
        if (++links > kMaxLinks || n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return endAt(End::Blocked, std::move(step), last);
        }
        const std::string_view to(target.data(), static_cast<std::size_t>(n));
        if (to.starts_with('/')) {
            // The root's stand and note are kept, so the judge isn't asked about "/" again.
            stands.erase(stands.begin() + 1, stands.end());
        }
        // Only the target's names are marked: for /l/x/y with l pointing to /d, a missing d is not
        // made, while x keeps false and may be.
        Prepend(to, true, pending);
    }
    // The path ended in a folder already entered ("/", "..", a link to "."):
    // that folder is what it reaches, with nothing to look it up in.
    Stand& reached = stands.back();
    walk.end = End::Reached;
    walk.note = reached.note;
    walk.name = reached.facts.name;
    walk.last = true;
    walk.facts = std::move(reached.facts);
    walk.id = reached.id;
    return walk;
}

} // namespace zolt
