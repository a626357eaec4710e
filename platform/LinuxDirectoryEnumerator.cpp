#include "platform/LinuxDirectoryEnumerator.hpp"

#include "platform/ExecutableFile.hpp"
#include "platform/WholeFile.hpp"

#include <algorithm>
#include <array>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zolt {

namespace {

// The mount table, as this process sees it; empty when it cannot be read.
std::string MountTable(const Walker& walker) {
    FollowAll follow;
    const Arrival table = walker.Read("/proc/self/mountinfo", follow);
    std::string text;
    if (!table.entry().ok()) {
        return text;
    }
    const WholeFile::ReadAt read = WholeFile::ReaderOf(table.entry().get());
    std::array<char, 4096> buffer{};
    for (ssize_t n = 0; (n = read(text.size(), buffer.data(), buffer.size())) > 0;) {
        text.append(buffer.data(), static_cast<std::size_t>(n));
    }
    return text;
}

// devtmpfs reports the tmpfs magic, which /tmp and /run share; only the mount
// table tells them apart.
// The n-th blank-separated field of a line (from 0); empty past its end.
std::string_view Field(std::string_view line, int n) {
    std::size_t at = 0;
    for (int i = 0;; ++i) {
        at = line.find_first_not_of(' ', at);
        if (at == std::string_view::npos) {
            return {};
        }
        const std::size_t end = std::min(line.find(' ', at), line.size());
        if (i == n) {
            return line.substr(at, end - at);
        }
        at = end;
    }
}

bool IsDevtmpfs(dev_t dev, const Walker& walker) {
    const std::string table = MountTable(walker);
    const std::string id = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    for (std::string_view rest = table; !rest.empty();) {
        const std::size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        // Mount id, parent id, then the device's major:minor.
        if (Field(line, 2) != id) {
            continue;
        }
        const auto dash = line.find(" - ");
        if (dash != std::string_view::npos && line.substr(dash + 3).starts_with("devtmpfs ")) {
            return true;
        }
    }
    return false;
}

// The name the kernel gives a file system type, from its statfs magic number:
// the kernel's own pseudo file systems and tmpfs; "" for the rest.
std::string FileSystemName(const struct statfs& fs, dev_t dev, const Walker& walker) {
    switch (static_cast<std::uint64_t>(fs.f_type)) {
    case 0x01021994:
        return IsDevtmpfs(dev, walker) ? "devtmpfs" : "tmpfs";
    case 0x9fa0:
        return "proc";
    case 0x62656572:
        return "sysfs";
    case 0x1cd1:
        return "devpts";
    case 0x27e0eb:
        return "cgroup";
    case 0x63677270:
        return "cgroup2";
    case 0x64626720:
        return "debugfs";
    case 0x74726163:
        return "tracefs";
    case 0x73636673:
        return "securityfs";
    case 0x6165676c:
        return "pstore";
    case 0xcafe4a11:
        return "bpf";
    case 0x62656570:
        return "configfs";
    case 0x19800202:
        return "mqueue";
    default:
        return {};
    }
}

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// What every entry of one listing shares: the open folder and its own facts.
struct ListedFolder {
    DirPtr dir;
    const Walker& walker;
    std::optional<struct stat> stat;
    std::optional<std::string> fileSystem;

    [[nodiscard]] int Fd() const { return ::dirfd(dir.get()); }

    const struct stat& Stat() {
        if (!stat) {
            struct stat st {};
            // A failed fstat is cached as device 0, so it is not retried, and entries on other
            // devices take the statfs route by path.
            if (::fstat(Fd(), &st) != 0) {
                st.st_dev = 0;
                st.st_ino = 0;
            }
            stat = st;
        }
        return *stat;
    }

    const std::string& FileSystem() {
        if (!fileSystem) {
            struct statfs fs {};
            fileSystem = ::fstatfs(Fd(), &fs) == 0 ? FileSystemName(fs, Stat().st_dev, walker) : "";
        }
        return *fileSystem;
    }
};

class LinuxEntry final : public FolderEntry {
public:
    explicit LinuxEntry(ListedFolder& folder) : folder_(folder) {}

    void Reset(const dirent& d) {
        name_ = d.d_name;
        type_ = d.d_type;
        own_.reset();
        ownRead_ = false;
    }

    [[nodiscard]] const std::string& Name() const override { return name_; }

    // Uses the type readdir delivered, which costs no system call; lstat is needed when the file
    // system leaves it as DT_UNKNOWN. Missing then means that lstat failed, for instance because
    // the entry was removed meanwhile.
    FileKind Kind() override {
        switch (type_) {
        case DT_REG:
            return FileKind::Regular;
        case DT_DIR:
            return FileKind::Directory;
        case DT_LNK:
            return FileKind::Link;
        case DT_UNKNOWN:
            break;
        default:
            return FileKind::Other;
        }
        const struct stat* st = Lstat();
        return st == nullptr ? FileKind::Missing : KindOf(st->st_mode);
    }

    std::optional<Ownership> Owner() override {
        const struct stat* st = Lstat();
        if (st == nullptr) {
            return std::nullopt;
        }
        return OwnershipOf(*st);
    }

    // A folder shares its file system with the listed folder unless it is a
    // mount point (or ".." above one), so statfs is rarely needed.
    std::string FileSystem() override {
        if (Kind() != FileKind::Directory) {
            return {};
        }
        const struct stat* st = Lstat();
        if (st == nullptr) {
            return {};
        }
        if (st->st_dev == folder_.Stat().st_dev) {
            return folder_.FileSystem();
        }
        // A mount point: its own file system, asked of the folder itself.
        const UniqueFd mounted(
            ::openat(folder_.Fd(), name_.c_str(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        struct statfs fs {};
        return mounted.ok() && ::fstatfs(mounted.get(), &fs) == 0
                   ? FileSystemName(fs, st->st_dev, folder_.walker)
                   : "";
    }

    bool UserMayExecute() override { return ExecutableFile::UserMayExecuteAt(folder_.Fd(), name_); }

    std::uint32_t WindowsAttributes() override { return 0; }

private:
    // Runs lstat at most once per entry: ownRead_ is set before the call, so a failure is
    // remembered too and gives null. The pointer refers to own_ and goes stale at the next Reset.
    const struct stat* Lstat() {
        if (!ownRead_) {
            ownRead_ = true;
            struct stat st {};
            if (::fstatat(folder_.Fd(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                own_ = st;
            }
        }
        return own_ ? &*own_ : nullptr;
    }

    ListedFolder& folder_;
    std::string name_;
    unsigned char type_ = DT_UNKNOWN;
    std::optional<struct stat> own_;
    bool ownRead_ = false;
};

class LinuxEnumeration final : public DirectoryEnumeration {
public:
    LinuxEnumeration(DirPtr dir, const Walker& walker)
        : folder_{std::move(dir), walker, {}, {}}, entry_(folder_) {}
    // entry_ refers to folder_.
    LinuxEnumeration(const LinuxEnumeration&) = delete;
    LinuxEnumeration& operator=(const LinuxEnumeration&) = delete;
    ~LinuxEnumeration() override = default;

    // Returns the same object each time, so a caller must take what it needs before asking for the
    // next entry. Null stands for the end, a read error and a folder that could not be opened
    // alike.
    FolderEntry* Next() override {
        if (!folder_.dir) {
            return nullptr;
        }
        // readdir is safe on a stream that no other thread reads.
        const dirent* d = ::readdir(folder_.dir.get()); // NOLINT(concurrency-mt-unsafe)
        if (d == nullptr) {
            return nullptr;
        }
        entry_.Reset(*d);
        return &entry_;
    }

private:
    // Must stay declared before entry_, which is built with a reference to it.
    ListedFolder folder_;
    LinuxEntry entry_;
};

} // namespace

std::unique_ptr<DirectoryEnumeration> LinuxDirectoryEnumerator::Open(const Arrival& folder) const {
    // A listing of its own: the folder opened anew through the walk's
    // descriptor, so two listings of one folder never share their place.
    DirPtr dir;
    if (folder.end() == Arrival::End::Reached && folder.entered() && folder.entry().ok()) {
        const int fd = ::openat(folder.entry().get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        dir.reset(fd < 0 ? nullptr : ::fdopendir(fd));
        if (fd >= 0 && !dir) {
            ::close(fd);
        }
    }
    return std::make_unique<LinuxEnumeration>(std::move(dir), walker_);
}

} // namespace zolt
