#include "platform/WholeFile.hpp"

#include "platform/UniqueFd.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

namespace {

// Room in a file name for the temporary file's dot, suffix and ".tmp".
constexpr std::size_t kTempNameKeeps = 200;

bool WriteAllAt(int fd, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

ssize_t ReadAtOnce(int fd, std::uint64_t offset, char* into, std::size_t n) {
    ssize_t got = 0;
    do {
        got = ::pread(fd, into, n, static_cast<off_t>(offset));
    } while (got < 0 && errno == EINTR);
    return got;
}

FileId IdOf(const struct stat& st) {
    return {st.st_dev, st.st_ino};
}

// A name for a temporary file beside name, hidden, unlikely to be taken.
// Drawn afresh each time: a generator kept in the process would give every
// forked writer the same names.
std::string TempName(const std::string& name) {
    std::random_device random;
    constexpr std::string_view hex = "0123456789abcdef";
    std::string suffix;
    for (auto v = (std::uint64_t{random()} << 32) | random(); suffix.size() < 12; v >>= 4) {
        suffix += hex[v & 15];
    }
    std::string temp(1, '.');
    temp.append(name, 0, kTempNameKeeps).append(1, '.').append(suffix).append(".tmp");
    return temp;
}

// Whether the file open at fd still has the size and modification time it
// had when st was read.
bool Unchanged(int fd, const struct stat& st) {
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_size == st.st_size &&
           now.st_mtim.tv_sec == st.st_mtim.tv_sec && now.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
}

// Puts the file at temp in name's place in one step, when name still holds
// the file expected (or, with none expected, nothing at all). True when it
// did; otherwise name is as it was and temp is gone.
bool TakePlace(int folder, const std::string& temp, const std::string& name,
               std::optional<FileId> expected) {
    const auto dropTemp = [&] { (void)::unlinkat(folder, temp.c_str(), 0); };
    if (!expected) {
        if (::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_NOREPLACE) == 0) {
            return true;
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the flag: a hard link takes only a free name.
            if (::linkat(folder, temp.c_str(), folder, name.c_str(), 0) == 0) {
                dropTemp();
                return true;
            }
        }
        dropTemp();
        return false;
    }
    if (::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
        // temp now names what name held.
        struct stat st {};
        if (::fstatat(folder, temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            IdOf(st) == *expected) {
            dropTemp();
            return true;
        }
        // Something else was put there: give it its name back. Should that
        // fail, both stay, for nothing of anyone's may be removed.
        if (::renameat2(folder, temp.c_str(), folder, name.c_str(), RENAME_EXCHANGE) == 0) {
            dropTemp();
        }
        return false;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        dropTemp();
        return false;
    }
    // A file system without the exchange: look just before a plain rename.
    // Only the user and root may change names in a folder the walk went on
    // in, but for a sticky one, where others cannot move the user's file.
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || IdOf(st) != *expected ||
        ::renameat(folder, temp.c_str(), folder, name.c_str()) != 0) {
        dropTemp();
        return false;
    }
    return true;
}

// A file rewritten in place from its own old bytes, read front to back in
// each pass: before a write overwrites old bytes, they are kept aside until
// a read has passed them.
class InPlace {
public:
    InPlace(int fd, std::uint64_t oldSize) : fd_(fd), oldSize_(oldSize) {}

    ssize_t Read(std::uint64_t offset, char* into, std::size_t n) {
        if (offset >= oldSize_) {
            return 0;
        }
        n = static_cast<std::size_t>(std::min<std::uint64_t>(n, oldSize_ - offset));
        ssize_t got = 0;
        if (offset >= keptFrom_ && offset - keptFrom_ < kept_.size()) {
            got = static_cast<ssize_t>(
                std::string_view(kept_).substr(offset - keptFrom_).copy(into, n));
        } else if (offset < written_) {
            return -1; // overwritten and not kept: not a front-to-back read
        } else {
            got = ReadAtOnce(fd_, offset, into, n);
        }
        if (got > 0) {
            const std::uint64_t passed = offset + static_cast<std::uint64_t>(got);
            if (passed > keptFrom_) {
                const auto drop = std::min<std::uint64_t>(passed - keptFrom_, kept_.size());
                kept_.erase(0, drop);
                keptFrom_ += drop;
            }
        }
        return got;
    }

    bool Write(std::string_view bytes) {
        const std::uint64_t end = written_ + bytes.size();
        if (kept_.empty()) {
            keptFrom_ = written_;
        }
        const std::uint64_t from = keptFrom_ + kept_.size();
        const std::uint64_t to = std::min(end, oldSize_);
        if (to > from) {
            const std::size_t have = kept_.size();
            kept_.resize(have + (to - from));
            for (std::size_t got = 0; got < to - from;) {
                const ssize_t n = ReadAtOnce(fd_, from + got, kept_.data() + have + got,
                                             static_cast<std::size_t>(to - from) - got);
                if (n <= 0) {
                    return false;
                }
                got += static_cast<std::size_t>(n);
            }
        }
        if (!WriteAllAt(fd_, bytes, written_)) {
            return false;
        }
        written_ = end;
        return true;
    }

    [[nodiscard]] bool Finish() const {
        return ::ftruncate(fd_, static_cast<off_t>(written_)) == 0 && ::fsync(fd_) == 0;
    }

private:
    int fd_;
    std::uint64_t oldSize_;
    std::uint64_t written_ = 0;
    std::string kept_; // the old bytes from keptFrom_ on
    std::uint64_t keptFrom_ = 0;
};

bool RewriteInPlace(int fd, std::uint64_t oldSize, const WholeFile::Produce& produce) {
    InPlace file(fd, oldSize);
    return produce([&file](std::uint64_t offset, char* into,
                           std::size_t n) { return file.Read(offset, into, n); },
                   [&file](std::string_view bytes) { return file.Write(bytes); }) &&
           file.Finish();
}
} // namespace

WholeFile::ReadAt WholeFile::ReaderOf(int fd) {
    return [fd](std::uint64_t offset, char* into, std::size_t n) {
        return ReadAtOnce(fd, offset, into, n);
    };
}

std::optional<FileId> WholeFile::Rewrite(const Arrival& walk, const Produce& produce) {
    const bool exists = walk.end() == Arrival::End::Reached;
    if (!walk.folder().ok() || (exists && walk.entered()) ||
        (exists
             ? walk.facts().kind != FileKind::Regular || (walk.facts().ownership.mode & 0222) == 0
             : walk.end() != Arrival::End::Missing || !walk.last() || walk.fromLink())) {
        return std::nullopt;
    }
    const int folder = walk.folder().get();
    // Opened for writing too: the user may write it, and the name still
    // leads to the very file the walk reached.
    UniqueFd old(-1);
    struct stat st {};
    if (exists) {
        old = UniqueFd(::openat(folder, walk.name().c_str(),
                                O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!old.ok() || ::fstat(old.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            IdOf(st) != walk.id()) {
            return std::nullopt;
        }
    }

    std::string temp;
    UniqueFd out(-1);
    int refused = EEXIST;
    for (int attempt = 0; attempt < 100 && refused == EEXIST; ++attempt) {
        temp = TempName(walk.name());
        out = UniqueFd(::openat(folder, temp.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                exists ? 0600 : 0666));
        refused = out.ok() ? 0 : errno;
    }
    if (!out.ok()) {
        // Only where the folder refuses the user new files is the file itself
        // rewritten, without the all-or-nothing guarantee.
        if (exists && (refused == EACCES || refused == EPERM) &&
            RewriteInPlace(old.get(), static_cast<std::uint64_t>(st.st_size), produce)) {
            return walk.id();
        }
        return std::nullopt;
    }
    if (exists) {
        // Best effort: the owner can only be kept where we may give files away.
        (void)::fchown(out.get(), st.st_uid, st.st_gid);
    }
    const ReadAt oldBytes = exists ? ReaderOf(old.get())
                                   : [](std::uint64_t, char*, std::size_t) -> ssize_t { return 0; };
    std::uint64_t offset = 0;
    struct stat made {};
    const bool written =
        produce(oldBytes,
                [&](std::string_view bytes) {
                    const bool ok = WriteAllAt(out.get(), bytes, offset);
                    offset += bytes.size();
                    return ok;
                }) &&
        (!exists || (::fchmod(out.get(), st.st_mode & 07777) == 0 && Unchanged(old.get(), st))) &&
        ::fsync(out.get()) == 0 && ::fstat(out.get(), &made) == 0 && out.Close();
    if (!written) {
        (void)::unlinkat(folder, temp.c_str(), 0);
        return std::nullopt;
    }
    if (!TakePlace(folder, temp, walk.name(), exists ? std::optional(walk.id()) : std::nullopt)) {
        return std::nullopt;
    }
    UniqueFd dir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) {
        // The rename is done; a failed directory sync cannot undo it.
        (void)::fsync(dir.get());
    }
    return IdOf(made);
}

} // namespace zolt
