#include "platform/WholeFile.hpp"

#include "platform/UniqueFd.hpp"

#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string DirName(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The final target of a chain of symbolic links (which need not exist yet), or
// nothing for a loop or an unreadable link.
std::optional<std::string> FollowLinks(std::string path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            return path;
        }
        std::array<char, PATH_MAX> buf{};
        const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) {
            return std::nullopt;
        }
        std::string link(buf.data(), static_cast<std::size_t>(n));
        path = link.starts_with('/') ? link : DirName(path).append("/").append(link);
    }
    return std::nullopt;
}

std::string TempName(const std::string& target) {
    static std::mt19937_64 rng{std::random_device{}()};
    const auto slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    constexpr std::string_view hex = "0123456789abcdef";
    std::string suffix;
    for (auto v = rng(); suffix.size() < 12; v >>= 4) {
        suffix += hex[v & 15];
    }
    std::string name = DirName(target);
    name.append("/.").append(base).append(".").append(suffix).append(".tmp");
    return name;
}

bool RewriteInPlace(const std::string& target, std::string_view bytes) {
    UniqueFd fd(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW));
    return fd.ok() && WriteAll(fd.get(), bytes) &&
           ::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd.get()) == 0 &&
           fd.Close();
}

} // namespace

UniqueFd WholeFile::OpenForReading(const std::string& path) {
    // O_NONBLOCK keeps a fifo from blocking the open; regular files ignore it.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (fd.ok() && (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        return UniqueFd(-1);
    }
    return fd;
}

ssize_t WholeFile::ReadSome(int fd, char* into, std::size_t size) {
    ssize_t got = 0;
    do {
        got = ::read(fd, into, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

std::optional<std::string> WholeFile::Read(const std::string& path) {
    const UniqueFd fd = OpenForReading(path);
    if (!fd.ok()) {
        return std::nullopt;
    }
    std::string bytes;
    std::array<char, 65536> buf{};
    for (;;) {
        const ssize_t n = ReadSome(fd.get(), buf.data(), buf.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return bytes;
        }
        bytes.append(buf.data(), static_cast<std::size_t>(n));
    }
}

bool WholeFile::Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

bool WholeFile::Replace(const std::string& path, std::string_view bytes) {
    const auto target = FollowLinks(path);
    if (!target) {
        return false;
    }
    struct stat st {};
    const bool exists = ::lstat(target->c_str(), &st) == 0;
    if (exists && (!S_ISREG(st.st_mode) || (st.st_mode & 0222) == 0 ||
                   ::access(target->c_str(), W_OK) != 0)) {
        return false;
    }
    if (!exists && errno != ENOENT) {
        return false;
    }

    std::string temp;
    int fdNum = -1;
    for (int attempt = 0; attempt < 100 && fdNum < 0; ++attempt) {
        temp = TempName(*target);
        fdNum = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       exists ? 0600 : 0666);
        if (fdNum < 0 && errno != EEXIST) {
            break;
        }
    }
    UniqueFd fd(fdNum);
    if (!fd.ok()) {
        // The folder refuses new files; a writable existing file can still be
        // rewritten, without the all-or-nothing guarantee.
        return exists && RewriteInPlace(*target, bytes);
    }
    if (exists) {
        // Best effort: the owner can only be kept where we may give files away.
        (void)::fchown(fd.get(), st.st_uid, st.st_gid);
    }
    const bool written =
        WriteAll(fd.get(), bytes) && (!exists || ::fchmod(fd.get(), st.st_mode & 07777) == 0) &&
        ::fsync(fd.get()) == 0 && fd.Close() && ::rename(temp.c_str(), target->c_str()) == 0;
    if (!written) {
        ::unlink(temp.c_str());
        return false;
    }
    UniqueFd dir(::open(DirName(*target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) {
        // The rename is done; a failed directory sync cannot undo it.
        (void)::fsync(dir.get());
    }
    return true;
}

} // namespace zolt
