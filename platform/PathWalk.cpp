/*
 * Goes down a path on the running system by descriptor instead of handing the kernel the whole
 * path. SystemWalker passes SystemSteps to WalkOver, which supplies the walk itself; the functions
 * here each do one small piece of system work, such as opening a step in its folder or reading a
 * link. Folder descriptors are shared between the walk and the arrivals it returns. A last entry
 * that was first looked at by name is matched by device and inode when it is opened for reading.
 */
#include "platform/PathWalk.hpp"

#include "platform/ExecutableFile.hpp"
#include "platform/PathWalkSteps.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

namespace {

// The running system's steps: each one opened in the folder opened before
// it, without access of its own and without following a link (O_PATH,
// O_NOFOLLOW), its facts read from its own descriptor.
class SystemSteps {
public:
    // Shared by the stands of a walk and the arrivals kept from them.
    using Handle = std::shared_ptr<const UniqueFd>;
    using Entry = UniqueFd;
    using Opened = OpenedStep<Handle>;

    [[nodiscard]] static char Separator() { return '/'; }

    // Empty parts and "." drop out, while ".." stays a name for the walk to undo: "/a//./b/.."
    // gives "a", "b", "..". An empty path gives no names and is not absolute.
    [[nodiscard]] static ParsedPath Parse(std::string_view path) {
        ParsedPath parsed;
        parsed.absolute = path.starts_with('/');
        if (parsed.absolute) {
            parsed.root.assign(1, '/');
        }
        std::size_t start = 0;
        // The part after a final slash still gets its round, empty. "/a" runs with start 0 and 1,
        // then ends at 3, past its size of 2.
        while (start <= path.size()) {
            const auto end = std::min(path.find('/', start), path.size());
            const std::string_view part = path.substr(start, end - start);
            if (!part.empty() && part != ".") {
                parsed.names.emplace_back(part);
            }
            start = end + 1;
        }
        return parsed;
    }

    [[nodiscard]] static std::string Join(const std::string& /*root*/,
                                          const std::vector<std::string>& names) {
        std::string path;
        for (const std::string& name : names) {
            path += '/';
            path += name;
        }
        return path.empty() ? "/" : path;
    }

    [[nodiscard]] static std::optional<Opened> OpenRoot(const std::string& /*root*/) {
        Opened root{std::make_shared<const UniqueFd>(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)),
                    {"/", FileKind::Missing, {}},
                    {}};
        if (!root.handle->ok() || !Stat(root.handle->get(), root.facts, root.id)) {
            return std::nullopt;
        }
        return root;
    }

    // With O_PATH and O_NOFOLLOW a link opens as itself, so its facts say Link and ReadLink can
    // use the descriptor. missing is set for ENOENT alone; after any other failure, a failed fstat
    // included, the result is neither opened nor missing, so an unreadable step is not taken for
    // an absent one.
    [[nodiscard]] static StepLookup<Handle> Open(const Handle& in, const std::string& name) {
        StepLookup<Handle> result;
        auto fd = std::make_shared<const UniqueFd>(
            ::openat(in->get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        if (!fd->ok()) {
            result.missing = errno == ENOENT;
            return result;
        }
        Opened opened{std::move(fd), {name, FileKind::Missing, {}}, {}};
        if (Stat(opened.handle->get(), opened.facts, opened.id)) {
            result.opened = std::move(opened);
        }
        return result;
    }

    // Only looked at: a file is opened for reading by OpenToRead, which
    // checks that it is still this file.
    [[nodiscard]] static StepLookup<Handle> LookLast(const Handle& in, const std::string& name) {
        StepLookup<Handle> result;
        struct stat st {};
        if (::fstatat(in->get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            result.missing = errno == ENOENT;
            return result;
        }
        // The handle stays null because nothing was opened; the id is what a later open can be
        // checked against.
        result.opened =
            Opened{nullptr, {name, KindOf(st.st_mode), OwnershipOf(st)}, {st.st_dev, st.st_ino}};
        return result;
    }

    [[nodiscard]] static std::optional<std::string> ReadLink(const Handle& link) {
        std::array<char, PATH_MAX> target{};
        // The empty name makes readlinkat read the link the descriptor holds, so replacing the
        // name in its folder changes nothing here.
        const ssize_t n = ::readlinkat(link->get(), "", target.data(), target.size());
        // readlinkat cuts a long target without an error, so a completely filled buffer counts as
        // failure: the longest target taken is PATH_MAX - 1 bytes.
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) {
            return std::nullopt;
        }
        return std::string(target.data(), static_cast<std::size_t>(n));
    }

    [[nodiscard]] static bool MakeFolder(const Handle& in, const std::string& name) {
        // EEXIST counts as success whatever already bears the name; this result says nothing of
        // its kind or owner.
        return ::mkdirat(in->get(), name.c_str(), 0700) == 0 || errno == EEXIST;
    }

    // The entry opened for reading, by name in its folder: it must still be
    // the file the step saw. A file the user may not read is no change.
    [[nodiscard]] static ReadOpen<Entry> OpenToRead(const Handle& in, const std::string& name,
                                                    const FileId& id, StepFacts& facts) {
        ReadOpen<Entry> result{UniqueFd(-1)};
        // O_NONBLOCK keeps the open from waiting for a writer should a FIFO have taken the name.
        UniqueFd readable(::openat(in->get(), name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!readable.ok()) {
            // ENOENT, or ELOOP from a link put in the file's place, counts as a change. Lacking
            // permission leaves changed false and the handle not ok().
            result.changed = errno != EACCES && errno != EPERM;
            return result;
        }
        StepFacts now{name, FileKind::Missing, {}};
        FileId nowId;
        if (!Stat(readable.get(), now, nowId) || nowId != id || now.kind != FileKind::Regular) {
            result.changed = true;
            return result;
        }
        // The caller's facts are replaced only once the checks pass, and from then on describe the
        // opened descriptor.
        facts = std::move(now);
        result.handle = std::move(readable);
        return result;
    }

    // No earlier look supplies an id to compare, so kind, ownership and id all come from the
    // descriptor just opened. A failure or any other kind gives nullopt, and the descriptor closes
    // on return.
    [[nodiscard]] static std::optional<ListedRead<Entry>> ReadListed(const Handle& in,
                                                                     const std::string& name) {
        UniqueFd readable(::openat(in->get(), name.c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        ListedRead<Entry> listed{UniqueFd(-1), {name, FileKind::Missing, {}}, {}};
        if (!readable.ok() || !Stat(readable.get(), listed.facts, listed.id) ||
            listed.facts.kind != FileKind::Regular) {
            return std::nullopt;
        }
        listed.entry = std::move(readable);
        return listed;
    }

    // An O_PATH descriptor cannot be read for entries. Opening "." through it gives a listable one
    // for the same folder, even if that folder has been renamed since.
    [[nodiscard]] static Entry OpenToList(const Handle& folder) {
        return UniqueFd(::openat(folder->get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    // Asked of a regular file the walk reached, no link.
    [[nodiscard]] static bool MayExecute(const Handle& in, const std::string& name) {
        return ExecutableFile::RegularFileMayBeExecutedAt(in->get(), name);
    }

    // Adding a name needs both write and search access; on a read-only mount the W_OK part fails
    // with EROFS even for root.
    [[nodiscard]] static bool MayCreate(const Handle& in) {
        // The effective ids decide what a later open may do, as for the write itself.
        return ::faccessat(in->get(), ".", W_OK | X_OK, AT_EACCESS) == 0;
    }

    [[nodiscard]] static UniqueFd Keep(Entry&& entry) { return std::move(entry); }
    // Shares the descriptor rather than duplicating it; it stays open until its last holder is
    // gone.
    [[nodiscard]] static std::shared_ptr<const UniqueFd> KeepFolder(const Handle& folder) {
        return folder;
    }

    // Opens nothing: the kept descriptor itself becomes the handle. An arrival without an open
    // folder, such as one whose root was refused, gives nullopt.
    [[nodiscard]] static std::optional<Handle> Reopen(const std::shared_ptr<const UniqueFd>& kept,
                                                      const Arrival& /*entered*/) {
        return kept && kept->ok() ? std::optional<Handle>(kept) : std::nullopt;
    }

private:
    // Fills everything but the name, which callers set beforehand. On failure facts and id stay
    // untouched.
    static bool Stat(int fd, StepFacts& facts, FileId& id) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            return false;
        }
        facts.kind = KindOf(st.st_mode);
        facts.ownership = OwnershipOf(st);
        id = {st.st_dev, st.st_ino};
        return true;
    }
};

} // namespace

Arrival SystemWalker::Walk(std::string_view absolutePath, StepJudge& judge, Wants wants) const {
    // SystemSteps has no fields, so a fresh one for each call carries nothing from one walk to the
    // next.
    return WalkOver<SystemSteps>::Walk(SystemSteps{}, absolutePath, judge, wants);
}

Arrival SystemWalker::Step(const Arrival& folder, std::string_view name, StepJudge& judge,
                           Wants wants) const {
    return WalkOver<SystemSteps>::Step(SystemSteps{}, folder, name, judge, wants);
}

} // namespace zolt
