/*
 * Lists a folder through readdir and looks up facts about its entries as late as possible. Open
 * wraps the stream in an enumeration whose Next refills one entry object per call. The entry asks
 * the kernel by name, relative to the open folder's descriptor, and keeps its lstat and link
 * target results until the next refill. Facts about the listed folder itself are read once and
 * shared by its entries.
 */
#include "platform/LinuxDirectoryEnumerator.hpp"

#include "platform/ExecutableFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace zolt {

namespace {

// devtmpfs reports the tmpfs magic, which /tmp and /run share; only the mount
// table tells them apart.
bool IsDevtmpfs(dev_t dev) {
    // If the table cannot be opened, the loop ends at once and the caller reports plain tmpfs.
    std::ifstream in("/proc/self/mountinfo");
    const std::string id = std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string mountId, parentId, devId;
        fields >> mountId >> parentId >> devId;
        if (devId != id) {
            continue;
        }
        // The number of optional fields before " - " varies, so the separator is searched for. In
        // "25 1 0:6 / /dev rw shared:2 - devtmpfs udev rw" the third field is the device and the
        // type follows the dash; the space in the compared text rejects longer type names.
        const auto dash = line.find(" - ");
        if (dash != std::string::npos && line.compare(dash + 3, 9, "devtmpfs ") == 0) {
            return true;
        }
    }
    return false;
}

// The name the kernel gives a file system type, from its statfs magic number:
// the kernel's own pseudo file systems and tmpfs; "" for the rest.
std::string FileSystemName(const struct statfs& fs, dev_t dev) {
    switch (static_cast<std::uint64_t>(fs.f_type)) {
    case 0x01021994:
        return IsDevtmpfs(dev) ? "devtmpfs" : "tmpfs";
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
    std::string path; // as given to Open, ending with "/"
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
        // The optional tells "not asked yet" from an empty name, so an unlisted type or a failed
        // fstatfs is also looked up once.
        if (!fileSystem) {
            struct statfs fs {};
            fileSystem = ::fstatfs(Fd(), &fs) == 0 ? FileSystemName(fs, Stat().st_dev) : "";
        }
        return *fileSystem;
    }
};

class LinuxEntry final : public FolderEntry {
public:
    explicit LinuxEntry(ListedFolder& folder) : folder_(folder) {}

    // The same object serves each entry in turn, so everything cached for the previous name must
    // be dropped here. The name is copied because a later readdir may overwrite the dirent.
    void Reset(const dirent& d) {
        name_ = d.d_name;
        type_ = d.d_type;
        own_.reset();
        ownRead_ = false;
        targetKind_.reset();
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

    FileKind TargetKind() override {
        if (!targetKind_) {
            const FileKind own = Kind();
            struct stat st {};
            // Flags of 0 make fstatat follow the link, so a dangling link or a loop yields
            // Missing; an entry that is no link is its own target.
            targetKind_ = own != FileKind::Link                                 ? own
                          : ::fstatat(folder_.Fd(), name_.c_str(), &st, 0) == 0 ? KindOf(st.st_mode)
                                                                                : FileKind::Missing;
        }
        return *targetKind_;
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
        // Equal device numbers mean the same file system. When "/" is listed, "proc" has its own
        // device and goes on to statfs, while an ordinary subfolder reuses the cached name.
        if (st->st_dev == folder_.Stat().st_dev) {
            return folder_.FileSystem();
        }
        struct statfs fs {};
        const std::string path = folder_.path + name_;
        return ::statfs(path.c_str(), &fs) == 0 ? FileSystemName(fs, st->st_dev) : "";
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
    std::optional<FileKind> targetKind_;
};

class LinuxEnumeration final : public DirectoryEnumeration {
public:
    LinuxEnumeration(DirPtr dir, std::string path)
        : folder_{std::move(dir), std::move(path), {}, {}}, entry_(folder_) {}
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

LinuxDirectoryEnumerator::LinuxDirectoryEnumerator() : user_(::geteuid()) {}

std::unique_ptr<DirectoryEnumeration>
LinuxDirectoryEnumerator::Open(std::string_view folder) const {
    std::string path(folder.empty() ? "." : folder);
    // LinuxEntry::FileSystem appends names directly to this path: "/tmp" becomes "/tmp/", an empty
    // folder "./", and "/" stays as it is.
    if (!path.ends_with('/')) {
        path += '/';
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DirPtr dir(fd < 0 ? nullptr : ::fdopendir(fd));
    // On success fdopendir takes over the descriptor and closedir releases it; on failure it still
    // belongs to this function.
    if (fd >= 0 && !dir) {
        ::close(fd);
    }
    // A failed open still gives an enumeration, one with a null stream that yields no entries.
    return std::make_unique<LinuxEnumeration>(std::move(dir), std::move(path));
}

PathFacts LinuxDirectoryEnumerator::Path(std::string_view path) const {
    return PathFacts::Read(path);
}

AccountFacts LinuxDirectoryEnumerator::User() const {
    // Uses the effective id saved at construction, so a later change of ids does not alter whose
    // account is reported.
    return AccountFacts::ReadOnce(user_);
}

} // namespace zolt
