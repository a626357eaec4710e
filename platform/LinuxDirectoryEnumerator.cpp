#include "platform/LinuxDirectoryEnumerator.hpp"

#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <sstream>
#include <string_view>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <unordered_map>

namespace zolt {

namespace {

constexpr std::uint32_t kSpecial = kAttrHidden | kAttrSystem | kAttrVolumeLabel | kAttrDirectory;

// The filesystems that only expose the kernel's own state.
bool IsKernelMagic(std::int64_t type) {
    switch (type) {
    case 0x9fa0:     // proc
    case 0x62656572: // sysfs
    case 0x1cd1:     // devpts
    case 0x27e0eb:   // cgroup
    case 0x63677270: // cgroup2
    case 0x64626720: // debugfs
    case 0x74726163: // tracefs
    case 0x73636673: // securityfs
    case 0x6165676c: // pstore
    case 0xcafe4a11: // bpf
    case 0x62656570: // configfs
    case 0x19800202: // mqueue
        return true;
    default:
        return false;
    }
}

// devtmpfs reports the tmpfs magic, which /tmp and /run share; only the mount
// table tells them apart.
bool IsDevtmpfs(dev_t dev) {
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
        const auto dash = line.find(" - ");
        if (dash != std::string::npos && line.compare(dash + 3, 9, "devtmpfs ") == 0) {
            return true;
        }
    }
    return false;
}

bool IsKernelFilesystem(const struct statfs& fs, dev_t dev) {
    constexpr std::int64_t kTmpfsMagic = 0x01021994;
    const auto type = static_cast<std::int64_t>(fs.f_type);
    return IsKernelMagic(type) || (type == kTmpfsMagic && IsDevtmpfs(dev));
}

// Folders of the system's own machinery; see the header for why.
bool IsSystemFolderName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kNames{"sbin",  "etc",   "boot",   "lib",
                                                            "lib32", "lib64", "libx32", "libexec"};
    for (const std::string_view system : kNames) {
        if (name == system) {
            return true;
        }
    }
    return false;
}

bool OwnedByUserOrRoot(Ownership item, uid_t user) {
    return item.owner == 0 || item.owner == user;
}

constexpr mode_t kOthersWrite = S_IWGRP | S_IWOTH;

enum class Listing { All, Executables };

struct DirCloser {
    void operator()(DIR* dir) const { ::closedir(dir); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

class LinuxEnumeration final : public DirectoryEnumeration {
public:
    LinuxEnumeration(DirPtr dir, std::string folder, Listing listing, std::uint32_t accepted,
                     const std::optional<FileId>& root, uid_t user)
        : dir_(std::move(dir)), folder_(std::move(folder)), listing_(listing), accepted_(accepted),
          root_(root), user_(user) {}

    bool Next(FoundEntry& entry) override {
        if (!dir_) {
            return false;
        }
        // readdir is safe on a stream that no other thread reads.
        while (const dirent* d = ::readdir(dir_.get())) { // NOLINT(concurrency-mt-unsafe)
            if (Accept(d, entry)) {
                return true;
            }
        }
        return false;
    }

private:
    enum class Kind { Regular, Directory, LinkToDirectory, Other };

    int Fd() const { return ::dirfd(dir_.get()); }

    bool Accept(const dirent* d, FoundEntry& entry) {
        const char* name = d->d_name;
        const bool dots = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        const bool hidden = !dots && name[0] == '.';
        if (listing_ == Listing::Executables) {
            // Folders never match, the dot entries included; so the root
            // question never arises here.
            if (dots || hidden || !Collectable(d)) {
                return false;
            }
            entry.name = name;
            entry.attributes = 0;
            return true;
        }
        if (dots && FolderIsRoot()) {
            return false;
        }
        std::uint32_t attributes = hidden ? std::uint32_t{kAttrHidden} : 0U;
        switch (Classify(d)) {
        case Kind::Regular:
            break;
        case Kind::Directory:
            attributes |= kAttrDirectory;
            break;
        case Kind::LinkToDirectory:
            attributes |= kAttrDirectory | kAttrSystem;
            break;
        case Kind::Other:
            attributes |= kAttrSystem;
            break;
        }
        // Skip before the costlier system checks when the answer is known.
        if ((attributes & kSpecial & ~accepted_) != 0) {
            return false;
        }
        if ((attributes & (kAttrDirectory | kAttrSystem)) == kAttrDirectory &&
            (IsSystemFolderName(name) || OnKernelFilesystem(name))) {
            attributes |= kAttrSystem;
            if ((accepted_ & kAttrSystem) == 0) {
                return false;
            }
        }
        entry.name = name;
        entry.attributes = attributes;
        return true;
    }

    // An executable regular file that nobody but the user and root can have
    // planted or changed. The cheap checks come first: one stat per
    // candidate, the folder's own check once per listing, realpath only for
    // links.
    bool Collectable(const dirent* d) {
        unsigned char type = d->d_type;
        if (type == DT_UNKNOWN) {
            struct stat own {};
            if (::fstatat(Fd(), d->d_name, &own, AT_SYMLINK_NOFOLLOW) != 0) {
                return false;
            }
            type = S_ISLNK(own.st_mode) ? DT_LNK : S_ISREG(own.st_mode) ? DT_REG : DT_UNKNOWN;
        }
        if (type != DT_REG && type != DT_LNK) {
            return false;
        }
        struct stat st {};
        if (::fstatat(Fd(), d->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode) ||
            (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0 ||
            !OnlyUserOrRootWrote({st.st_uid, st.st_mode}, user_) || !FolderTrusted()) {
            return false;
        }
        if (type == DT_LNK && (!TargetFolderTrusted(d->d_name) || !LinkOwnerTrusted(d->d_name))) {
            return false;
        }
        return ::faccessat(Fd(), d->d_name, X_OK, 0) == 0;
    }

    bool FolderTrusted() {
        if (!folderTrusted_) {
            const struct stat& st = FolderStat();
            // A folder that cannot be stat-ed reads as owner 0, mode 0: refuse it.
            folderTrusted_ = st.st_ino != 0 && OnlyUserOrRootFill({st.st_uid, st.st_mode}, user_);
        }
        return *folderTrusted_;
    }

    // In a sticky folder that others may write, a link's owner can still swap
    // it for another, so the link must be the user's or root's.
    bool LinkOwnerTrusted(const char* name) {
        if ((FolderStat().st_mode & kOthersWrite) == 0) {
            return true;
        }
        struct stat link {};
        return ::fstatat(Fd(), name, &link, AT_SYMLINK_NOFOLLOW) == 0 &&
               OwnedByUserOrRoot({link.st_uid, link.st_mode}, user_);
    }

    // The folder of the link's final target, after every link on the way.
    bool TargetFolderTrusted(const char* name) {
        const std::string link = (folder_.empty() ? std::string("./") : folder_) + name;
        std::array<char, PATH_MAX> resolved{};
        if (::realpath(link.c_str(), resolved.data()) == nullptr) {
            return false;
        }
        std::string target(resolved.data());
        const auto slash = target.rfind('/');
        target.resize(slash == 0 ? 1 : slash);
        if (const auto cached = targetFolders_.find(target); cached != targetFolders_.end()) {
            return cached->second;
        }
        struct stat st {};
        const bool trusted =
            ::stat(target.c_str(), &st) == 0 && OnlyUserOrRootFill({st.st_uid, st.st_mode}, user_);
        targetFolders_.emplace(std::move(target), trusted);
        return trusted;
    }

    Kind Classify(const dirent* d) const {
        unsigned char type = d->d_type;
        struct stat st {};
        if (type == DT_UNKNOWN) {
            if (::fstatat(Fd(), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                return Kind::Other;
            }
            type = S_ISLNK(st.st_mode)   ? DT_LNK
                   : S_ISDIR(st.st_mode) ? DT_DIR
                   : S_ISREG(st.st_mode) ? DT_REG
                                         : DT_UNKNOWN;
        }
        switch (type) {
        case DT_REG:
            return Kind::Regular;
        case DT_DIR:
            return Kind::Directory;
        case DT_LNK:
            if (::fstatat(Fd(), d->d_name, &st, 0) != 0) {
                return Kind::Other; // dangling
            }
            return S_ISDIR(st.st_mode)   ? Kind::LinkToDirectory
                   : S_ISREG(st.st_mode) ? Kind::Regular
                                         : Kind::Other;
        default:
            return Kind::Other;
        }
    }

    const struct stat& FolderStat() {
        if (!folderStat_) {
            struct stat st {};
            if (::fstat(Fd(), &st) != 0) {
                st.st_dev = 0;
                st.st_ino = 0;
            }
            folderStat_ = st;
        }
        return *folderStat_;
    }

    bool FolderIsRoot() {
        return root_ && FolderStat().st_dev == root_->dev && FolderStat().st_ino == root_->ino;
    }

    bool FolderOnKernelFilesystem() {
        if (!folderKernel_) {
            struct statfs fs {};
            folderKernel_ =
                ::fstatfs(Fd(), &fs) == 0 && IsKernelFilesystem(fs, FolderStat().st_dev);
        }
        return *folderKernel_;
    }

    // A folder shares its filesystem with the listed folder unless it is a
    // mount point (or ".." above one), so statfs is rarely needed.
    bool OnKernelFilesystem(const char* name) {
        struct stat st {};
        if (::fstatat(Fd(), name, &st, 0) != 0) {
            return false;
        }
        if (st.st_dev == FolderStat().st_dev) {
            return FolderOnKernelFilesystem();
        }
        struct statfs fs {};
        const std::string path = (folder_.empty() ? std::string("./") : folder_) + name;
        return ::statfs(path.c_str(), &fs) == 0 && IsKernelFilesystem(fs, st.st_dev);
    }

    DirPtr dir_;
    std::string folder_;
    Listing listing_;
    std::uint32_t accepted_;
    std::optional<FileId> root_;
    uid_t user_;
    std::optional<struct stat> folderStat_;
    std::optional<bool> folderKernel_;
    std::optional<bool> folderTrusted_;
    std::unordered_map<std::string, bool> targetFolders_;
};

} // namespace

bool OnlyUserOrRootWrote(Ownership file, uid_t user) {
    return OwnedByUserOrRoot(file, user) && (file.mode & kOthersWrite) == 0;
}

bool OnlyUserOrRootFill(Ownership folder, uid_t user) {
    return OwnedByUserOrRoot(folder, user) &&
           ((folder.mode & kOthersWrite) == 0 || (folder.mode & S_ISVTX) != 0);
}

LinuxDirectoryEnumerator::LinuxDirectoryEnumerator(const std::string& root) : user_(::geteuid()) {
    struct stat st {};
    if (::stat(root.c_str(), &st) == 0) {
        root_ = FileId{st.st_dev, st.st_ino};
    }
}

std::unique_ptr<DirectoryEnumeration> LinuxDirectoryEnumerator::Open(std::string_view pattern,
                                                                     std::uint32_t accepted) const {
    const auto slash = pattern.rfind('/');
    const std::string folder(slash == std::string_view::npos ? std::string_view()
                                                             : pattern.substr(0, slash + 1));
    const std::string_view namePattern =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    const auto empty = [&] {
        return std::make_unique<LinuxEnumeration>(nullptr, folder, Listing::All, accepted, root_,
                                                  user_);
    };
    Listing listing;
    if (namePattern == "*") {
        listing = Listing::All;
    } else if (namePattern == "*.EXE") {
        listing = Listing::Executables;
    } else {
        return empty();
    }
    const int fd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return empty();
    }
    DirPtr dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return empty();
    }
    return std::make_unique<LinuxEnumeration>(std::move(dir), folder, listing, accepted, root_,
                                              user_);
}

} // namespace zolt
