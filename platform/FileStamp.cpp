/*
 * Builds stamps from the descriptors a walk holds, without resolving its path again. Of and In
 * both end in StampOf, so their stamps compare field by field. An unreached walk or a failed stat
 * call gives no stamp.
 */
#include "platform/FileStamp.hpp"

#include <array>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>

namespace zolt {

namespace {

std::int64_t Ns(const timespec& t) {
    // Widened to 64 bits before multiplying, so a 32-bit time_t cannot overflow; 2 s and 5 ns give
    // 2'000'000'005.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

FileStamp StampOf(const struct stat& st) {
    return {{st.st_dev, st.st_ino}, KindOf(st.st_mode),
            OwnershipOf(st),        static_cast<std::uint64_t>(st.st_size),
            Ns(st.st_mtim),         Ns(st.st_ctim)};
}

} // namespace

std::optional<FileStamp> FileStamps::Of(const Arrival& walk) {
    if (walk.end() != Arrival::End::Reached) {
        return std::nullopt;
    }
    const int fd = walk.entered() ? walk.folder().get() : walk.entry().get();
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        return std::nullopt;
    }
    return StampOf(st);
}

std::optional<FileStamp> FileStamps::In(const Arrival& folder, std::string_view name) {
    std::array<char, NAME_MAX + 1> own;
    // A slash would let fstatat leave this folder, and an embedded NUL would cut the name short
    // and stamp another entry.
    if (folder.end() != Arrival::End::Reached || !folder.entered() || !folder.folder().ok() ||
        name.empty() || name.size() > NAME_MAX || name.find('/') != std::string_view::npos ||
        name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // A string_view need not end in NUL, so the name is copied and terminated; the size check
    // above leaves room for that byte.
    std::memcpy(own.data(), name.data(), name.size());
    own[name.size()] = '\0';
    struct stat st {};
    if (::fstatat(folder.folder().get(), own.data(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return StampOf(st);
}

bool FileStamps::ChangeTimesKept(const Arrival& folder) {
    struct statfs fs {};
    if (folder.end() != Arrival::End::Reached || !folder.entered() || !folder.folder().ok() ||
        ::fstatfs(folder.folder().get(), &fs) != 0) {
        return false;
    }
    // statfs magic numbers: ext2/3/4, XFS, Btrfs, tmpfs, ramfs, F2FS, overlayfs,
    // ZFS, bcachefs, and the read-only SquashFS and EROFS.
    switch (static_cast<std::uint64_t>(fs.f_type)) {
    case 0xEF53:
    case 0x58465342:
    case 0x9123683E:
    case 0x01021994:
    case 0x858458F6:
    case 0xF2F52010:
    case 0x794C7630:
    case 0x2FC12FC1:
    case 0xCA451A4E:
    case 0x73717368:
    case 0xE0F5E1E2:
        return true;
    // A file system not listed counts as not keeping change times, the same answer as when statfs
    // fails.
    default:
        return false;
    }
}

std::int64_t FileStamps::ChangeClockNs() {
    timespec now{};
    (void)::clock_gettime(CLOCK_REALTIME, &now);
    return Ns(now);
}

} // namespace zolt
