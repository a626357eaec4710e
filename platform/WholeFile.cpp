#include "platform/WholeFile.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace zolt {

namespace {

using WholeFile::Calls;
using WholeFile::Made;
using WholeFile::Outcome;
using WholeFile::Version;
using Status = WholeFile::Outcome::Status;

// Room in a file name for the temporary file's dot, suffix and ".tmp".
constexpr std::size_t kTempNameKeeps = 200;
constexpr std::size_t kSuffixDigits = 12;
constexpr std::size_t kPieceBytes = std::size_t{64} * 1024;

class KernelCalls final : public Calls {
public:
    int OpenAt(int folder, const char* name, int flags, mode_t mode) const override {
        return ::openat(folder, name, flags, mode);
    }
    int Close(int fd) const override { return ::close(fd); }
    ssize_t PRead(int fd, char* into, std::size_t n, off_t offset) const override {
        return ::pread(fd, into, n, offset);
    }
    ssize_t PWrite(int fd, const char* bytes, std::size_t n, off_t offset) const override {
        return ::pwrite(fd, bytes, n, offset);
    }
    int FStat(int fd, struct stat* st) const override { return ::fstat(fd, st); }
    int FStatAt(int folder, const char* name, struct stat* st) const override {
        return ::fstatat(folder, name, st, AT_SYMLINK_NOFOLLOW);
    }
    int FSync(int fd) const override { return ::fsync(fd); }
    int FTruncate(int fd, off_t size) const override { return ::ftruncate(fd, size); }
    int FChmod(int fd, mode_t mode) const override { return ::fchmod(fd, mode); }
    int FChown(int fd, uid_t owner, gid_t group) const override {
        return ::fchown(fd, owner, group);
    }
    int Flock(int fd, int operation) const override { return ::flock(fd, operation); }
    int RenameAt2(int folder, const char* from, const char* to, unsigned flags) const override {
        return ::renameat2(folder, from, folder, to, flags);
    }
    int LinkAt(int folder, const char* from, const char* to) const override {
        return ::linkat(folder, from, folder, to, 0);
    }
    int UnlinkAt(int folder, const char* name) const override {
        return ::unlinkat(folder, name, 0);
    }
    bool ListNames(int folder, std::vector<std::string>& names) const override {
        const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        DIR* dir = ::fdopendir(fd);
        if (dir == nullptr) {
            ::close(fd);
            return false;
        }
        errno = 0;
        // readdir is safe on a stream that no other thread reads.
        for (const dirent* entry = ::readdir(dir);       // NOLINT(concurrency-mt-unsafe)
             entry != nullptr; entry = ::readdir(dir)) { // NOLINT(concurrency-mt-unsafe)
            names.emplace_back(entry->d_name);
        }
        const bool listed = errno == 0;
        ::closedir(dir);
        return listed;
    }
};

// A call made again for as long as a signal interrupts it.
template <typename Call> auto Again(Call&& call) {
    for (;;) {
        const auto result = call();
        if (result >= 0 || errno != EINTR) {
            return result;
        }
    }
}

// One descriptor opened through the calls; closed by the kernel when it goes
// away, or through the calls by Close, which tells of delayed write errors.
class Fd {
public:
    Fd() = default;
    Fd(const Calls& calls, int fd) : calls_(&calls), fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : calls_(other.calls_), fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(calls_, other.calls_);
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool ok() const { return fd_ >= 0; }
    [[nodiscard]] bool Close() {
        return calls_ != nullptr && calls_->Close(std::exchange(fd_, -1)) == 0;
    }

private:
    const Calls* calls_ = nullptr;
    int fd_ = -1;
};

Fd OpenAt(const Calls& calls, int folder, const std::string& name, int flags, mode_t mode = 0) {
    return {calls, Again([&] { return calls.OpenAt(folder, name.c_str(), flags, mode); })};
}

// The folder open at folder (O_PATH) flushed, so the names changed in it last.
bool SyncFolder(const Calls& calls, int folder) {
    const Fd dir = OpenAt(calls, folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return dir.ok() && Again([&] { return calls.FSync(dir.get()); }) == 0;
}

bool WriteAllAt(const Calls& calls, int fd, std::string_view bytes, std::uint64_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = Again([&] {
            return calls.PWrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(offset));
        });
        if (n <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

ssize_t ReadAtOnce(const Calls& calls, int fd, std::uint64_t offset, char* into, std::size_t n) {
    return Again([&] { return calls.PRead(fd, into, n, static_cast<off_t>(offset)); });
}

WholeFile::ReadAt ReaderThrough(const Calls& calls, int fd) {
    return [&calls, fd](std::uint64_t offset, char* into, std::size_t n) {
        return ReadAtOnce(calls, fd, offset, into, n);
    };
}

// FNV-1a over the bytes, with their count.
class Digest {
public:
    void Add(std::string_view bytes) {
        for (const char c : bytes) {
            hash_ = (hash_ ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
        }
        size_ += bytes.size();
    }
    [[nodiscard]] Version Get() const { return {size_, hash_}; }

private:
    std::uint64_t hash_ = 0xcbf29ce484222325ULL;
    std::uint64_t size_ = 0;
};

std::optional<Version> VersionThrough(const Calls& calls, int fd) {
    Digest digest;
    std::string piece(kPieceBytes, '\0');
    for (std::uint64_t at = 0;;) {
        const ssize_t n = ReadAtOnce(calls, fd, at, piece.data(), piece.size());
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return digest.Get();
        }
        digest.Add(std::string_view(piece.data(), static_cast<std::size_t>(n)));
        at += static_cast<std::uint64_t>(n);
    }
}

// An outcome that names no file.
Outcome Only(Status status) {
    Outcome outcome;
    outcome.status = status;
    return outcome;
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
    for (auto v = (std::uint64_t{random()} << 32) | random(); suffix.size() < kSuffixDigits;
         v >>= 4) {
        suffix += hex[v & 15];
    }
    std::string temp(1, '.');
    temp.append(name, 0, kTempNameKeeps).append(1, '.').append(suffix).append(".tmp");
    return temp;
}

bool IsTempNameOf(std::string_view candidate, const std::string& name) {
    std::string prefix(1, '.');
    prefix.append(name, 0, kTempNameKeeps).append(1, '.');
    constexpr std::string_view kEnd = ".tmp";
    if (candidate.size() != prefix.size() + kSuffixDigits + kEnd.size() ||
        !candidate.starts_with(prefix) || !candidate.ends_with(kEnd)) {
        return false;
    }
    const std::string_view suffix = candidate.substr(prefix.size(), kSuffixDigits);
    return std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files for name that writers which died left in the
// folder: only Zolt's own names, only the user's regular files, and only
// those no live writer holds (each writer locks its own while it lives).
void RemoveLeftovers(const Calls& calls, int folder, const std::string& name) {
    std::vector<std::string> names;
    if (!calls.ListNames(folder, names)) {
        return;
    }
    for (const std::string& candidate : names) {
        if (!IsTempNameOf(candidate, name)) {
            continue;
        }
        struct stat st {};
        if (calls.FStatAt(folder, candidate.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid()) {
            continue;
        }
        const Fd left = OpenAt(calls, folder, candidate,
                               O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat now {};
        if (!left.ok() || calls.Flock(left.get(), LOCK_EX | LOCK_NB) != 0 ||
            calls.FStat(left.get(), &now) != 0 || IdOf(now) != IdOf(st) ||
            calls.FStatAt(folder, candidate.c_str(), &now) != 0 || IdOf(now) != IdOf(st)) {
            continue;
        }
        (void)calls.UnlinkAt(folder, candidate.c_str());
    }
}

// Makes a temporary file beside name, locked; errno tells why not.
Fd MakeTemp(const Calls& calls, int folder, const std::string& name, mode_t mode, int flags,
            std::string& temp) {
    Fd made;
    int refused = EEXIST;
    for (int attempt = 0; attempt < 100 && refused == EEXIST; ++attempt) {
        temp = TempName(name);
        made = OpenAt(calls, folder, temp, flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        refused = made.ok() ? 0 : errno;
    }
    if (!made.ok()) {
        errno = refused;
        return made;
    }
    if (Again([&] { return calls.Flock(made.get(), LOCK_EX); }) != 0) {
        refused = errno;
        (void)calls.UnlinkAt(folder, temp.c_str());
        errno = refused;
        return {};
    }
    return made;
}

// Whether the file open at fd still has the size and modification time it
// had when st was read.
bool Unchanged(const Calls& calls, int fd, const struct stat& st) {
    struct stat now {};
    return calls.FStat(fd, &now) == 0 && now.st_size == st.st_size &&
           now.st_mtim.tv_sec == st.st_mtim.tv_sec && now.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
}

// What putting a temporary file in a name's place did.
struct Placed {
    Status status = Status::Refused; // Written, Refused or OldKept
    std::string kept;
};

// Puts the file at temp in name's place in one step, when name still holds
// the file expected (or, with none expected, nothing at all). Refused: name
// is as it was and temp is gone.
Placed TakePlace(const Calls& calls, int folder, const std::string& temp, const std::string& name,
                 std::optional<FileId> expected) {
    const auto dropTemp = [&] { (void)calls.UnlinkAt(folder, temp.c_str()); };
    if (!expected) {
        if (Again([&] {
                return calls.RenameAt2(folder, temp.c_str(), name.c_str(), RENAME_NOREPLACE);
            }) == 0) {
            return {Status::Written, {}};
        }
        if (errno == EINVAL || errno == ENOSYS) {
            // A file system without the flag: a hard link takes only a free name.
            if (Again([&] { return calls.LinkAt(folder, temp.c_str(), name.c_str()); }) == 0) {
                // A second name left would be the new file's, removed by a later write.
                dropTemp();
                return {Status::Written, {}};
            }
        }
        dropTemp();
        return {};
    }
    if (Again([&] {
            return calls.RenameAt2(folder, temp.c_str(), name.c_str(), RENAME_EXCHANGE);
        }) == 0) {
        // temp now names what name held.
        struct stat st {};
        if (calls.FStatAt(folder, temp.c_str(), &st) != 0) {
            return {Status::OldKept, temp}; // unknown, so not removed
        }
        if (IdOf(st) == *expected) {
            if (Again([&] { return calls.UnlinkAt(folder, temp.c_str()); }) != 0) {
                return {Status::OldKept, temp};
            }
            return {Status::Written, {}};
        }
        // Something else was put there: give it its name back. Should that
        // fail, both stay, for nothing of anyone's may be removed.
        if (Again([&] {
                return calls.RenameAt2(folder, temp.c_str(), name.c_str(), RENAME_EXCHANGE);
            }) == 0) {
            dropTemp();
            return {};
        }
        return {Status::OldKept, temp};
    }
    if (errno != EINVAL && errno != ENOSYS) {
        dropTemp();
        return {};
    }
    // A file system without the exchange: look just before a plain rename.
    // Only the user and root may change names in a folder the walk went on
    // in, but for a sticky one, where others cannot move the user's file.
    struct stat st {};
    if (calls.FStatAt(folder, name.c_str(), &st) != 0 || IdOf(st) != *expected ||
        Again([&] { return calls.RenameAt2(folder, temp.c_str(), name.c_str(), 0); }) != 0) {
        dropTemp();
        return {};
    }
    return {Status::Written, {}};
}

// The record of an in-place rewrite: this header, then the old bytes.
struct RecordHeader {
    std::array<char, 16> magic{};
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    Version before;
    Version after;
};
constexpr std::array<char, 16> kRecordMagic{'z', 'o', 'l', 't',  ' ', 'u', 'n', 'd',
                                            'o', ' ', '1', '\n', 0,   0,   0,   0};
constexpr std::uint64_t kHeaderBytes = sizeof(RecordHeader);

// Copies size bytes from one file to another, each from its own offset on.
bool Copy(const Calls& calls, int from, std::uint64_t fromOffset, int to, std::uint64_t toOffset,
          std::uint64_t size, Digest* digest = nullptr) {
    std::string piece(kPieceBytes, '\0');
    for (std::uint64_t done = 0; done < size;) {
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), size - done));
        const ssize_t n = ReadAtOnce(calls, from, fromOffset + done, piece.data(), want);
        if (n <= 0) {
            return false;
        }
        const std::string_view bytes(piece.data(), static_cast<std::size_t>(n));
        if (digest != nullptr) {
            digest->Add(bytes);
        }
        if (!WriteAllAt(calls, to, bytes, toOffset + done)) {
            return false;
        }
        done += static_cast<std::uint64_t>(n);
    }
    return true;
}

// The old bytes of the record open at record put back into the file open at
// list, flushed.
bool PutBack(const Calls& calls, int list, int record, const RecordHeader& header) {
    return Copy(calls, record, kHeaderBytes, list, 0, header.before.size) &&
           Again([&] { return calls.FTruncate(list, static_cast<off_t>(header.before.size)); }) ==
               0 &&
           Again([&] { return calls.FSync(list); }) == 0;
}

// The record's name gone, and the folder flushed so it stays gone.
void DropRecord(const Calls& calls, int folder, const std::string& name) {
    if (calls.UnlinkAt(folder, name.c_str()) == 0) {
        (void)SyncFolder(calls, folder);
    }
}

bool UsableRecord(const Arrival& record) {
    return record.folder().ok() && record.last() && !record.fromLink() &&
           record.end() == Arrival::End::Missing;
}

// The file open at list rewritten in place, by way of a record.
Outcome RewriteInPlace(const Calls& calls, const Arrival& walk, int list, const Version& before,
                       const WholeFile::Produce& produce, const Arrival& record) {
    // A first pass tells what the new bytes will be, so the record can say
    // which of the two versions a file cut short holds.
    Digest after;
    const Made made = produce(ReaderThrough(calls, list), [&after](std::string_view bytes) {
        after.Add(bytes);
        return true;
    });
    if (made == Made::Same) {
        return {Status::Same, walk.id(), before, {}};
    }
    if (made != Made::Written) {
        return {};
    }
    const int folder = record.folder().get();
    const std::string& name = record.name();
    RemoveLeftovers(calls, folder, name);
    std::string temp;
    Fd saved = MakeTemp(calls, folder, name, 0600, O_RDWR, temp);
    if (!saved.ok()) {
        return {};
    }
    RecordHeader header;
    header.magic = kRecordMagic;
    header.device = walk.id().device;
    header.inode = walk.id().inode;
    header.before = before;
    header.after = after.Get();
    Digest copied;
    const bool copiedAll =
        WriteAllAt(calls, saved.get(),
                   std::string_view(reinterpret_cast<const char*>(&header), sizeof header), 0) &&
        Copy(calls, list, 0, saved.get(), kHeaderBytes, before.size, &copied);
    // Edited by hand since it was read: the record would not hold what the
    // new bytes were made from.
    const bool changed = copiedAll && copied.Get() != before;
    if (!copiedAll || changed || Again([&] { return calls.FSync(saved.get()); }) != 0 ||
        Again([&] {
            return calls.RenameAt2(folder, temp.c_str(), name.c_str(), RENAME_NOREPLACE);
        }) != 0) {
        (void)calls.UnlinkAt(folder, temp.c_str());
        return Only(changed ? Status::Changed : Status::Refused);
    }
    if (!SyncFolder(calls, folder)) {
        DropRecord(calls, folder, name);
        return {};
    }

    const int from = saved.get();
    const std::uint64_t oldSize = before.size;
    std::uint64_t written = 0;
    const bool rewritten =
        produce(
            [&calls, from, oldSize](std::uint64_t offset, char* into, std::size_t n) -> ssize_t {
                if (offset >= oldSize) {
                    return 0;
                }
                n = static_cast<std::size_t>(std::min<std::uint64_t>(n, oldSize - offset));
                return ReadAtOnce(calls, from, kHeaderBytes + offset, into, n);
            },
            [&](std::string_view bytes) {
                const bool ok = WriteAllAt(calls, list, bytes, written);
                written += bytes.size();
                return ok;
            }) == Made::Written &&
        written == header.after.size &&
        (written >= oldSize ||
         Again([&] { return calls.FTruncate(list, static_cast<off_t>(written)); }) == 0) &&
        Again([&] { return calls.FSync(list); }) == 0;
    if (rewritten) {
        // Left behind, the record would only be dropped by the next start: the
        // file holds the new bytes it names.
        DropRecord(calls, folder, name);
        return {Status::Written, walk.id(), header.after, {}};
    }
    if (PutBack(calls, list, from, header)) {
        DropRecord(calls, folder, name);
    }
    // Otherwise the record stays, and the next start or write puts the old
    // bytes back before anything reads them.
    return {};
}

} // namespace

WholeFile::HeldSignals::HeldSignals() {
    if (depth_++ > 0) {
        return;
    }
    held_ = 0;
    struct sigaction hold {};
    hold.sa_handler = &HeldSignals::Note;
    hold.sa_flags = SA_RESTART;
    ::sigfillset(&hold.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &hold, &before_[i]);
    }
}

WholeFile::HeldSignals::~HeldSignals() {
    if (--depth_ > 0) {
        return;
    }
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &before_[i], nullptr);
    }
    if (held_ != 0) {
        (void)::raise(held_);
    }
}

void WholeFile::HeldSignals::Note(int signal) {
    held_ = signal;
}

const Calls& WholeFile::Kernel() {
    static const KernelCalls kernel;
    return kernel;
}

WholeFile::ReadAt WholeFile::ReaderOf(int fd) {
    return ReaderThrough(Kernel(), fd);
}

std::optional<Version> WholeFile::VersionOf(int fd) {
    return VersionThrough(Kernel(), fd);
}

std::string WholeFile::RecordName(const FileId& id) {
    std::string name = "list-";
    name.append(std::to_string(id.device)).append(1, '-').append(std::to_string(id.inode));
    return name.append(".undo");
}

WholeFile::Recovery WholeFile::Recover(const Arrival& list, const Arrival& record,
                                       const Calls& calls) {
    if (list.end() != Arrival::End::Reached || !list.folder().ok() || !record.folder().ok() ||
        record.name() != RecordName(list.id())) {
        return Recovery::None;
    }
    const HeldSignals held;
    // A writer killed while it made the record leaves a temporary file.
    RemoveLeftovers(calls, record.folder().get(), record.name());
    if (record.end() != Arrival::End::Reached || record.facts().kind != FileKind::Regular) {
        return Recovery::None;
    }
    const Fd file = OpenAt(calls, list.folder().get(), list.name(),
                           O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (!file.ok() || calls.FStat(file.get(), &st) != 0 || IdOf(st) != list.id()) {
        return Recovery::Failed;
    }
    // A rewrite still going on holds the file: its record is no leftover.
    if (Again([&] { return calls.Flock(file.get(), LOCK_EX); }) != 0) {
        return Recovery::Failed;
    }
    const int folder = record.folder().get();
    const Fd saved = OpenAt(calls, folder, record.name(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (!saved.ok()) {
        return errno == ENOENT ? Recovery::None : Recovery::Failed;
    }
    RecordHeader header;
    struct stat savedSt {};
    if (calls.FStat(saved.get(), &savedSt) != 0 || IdOf(savedSt) != record.id() ||
        savedSt.st_uid != ::geteuid() ||
        ReadAtOnce(calls, saved.get(), 0, reinterpret_cast<char*>(&header), sizeof header) !=
            static_cast<ssize_t>(sizeof header) ||
        header.magic != kRecordMagic || header.device != list.id().device ||
        header.inode != list.id().inode ||
        static_cast<std::uint64_t>(savedSt.st_size) != kHeaderBytes + header.before.size) {
        // Not a whole record of this file: nothing it could put back.
        return Recovery::Failed;
    }
    const std::optional<Version> now = VersionThrough(calls, file.get());
    if (!now) {
        return Recovery::Failed;
    }
    if (*now != header.after && *now != header.before &&
        !PutBack(calls, file.get(), saved.get(), header)) {
        return Recovery::Failed;
    }
    if (Again([&] { return calls.UnlinkAt(folder, record.name().c_str()); }) != 0) {
        return Recovery::Failed;
    }
    (void)SyncFolder(calls, folder);
    return Recovery::Done;
}

WholeFile::Outcome WholeFile::Rewrite(const Arrival& walk, const Produce& produce,
                                      const Options& options) {
    const bool exists = walk.end() == Arrival::End::Reached;
    if (!walk.folder().ok() || (exists && walk.entered()) ||
        (exists
             ? walk.facts().kind != FileKind::Regular || (walk.facts().ownership.mode & 0222) == 0
             : walk.end() != Arrival::End::Missing || !walk.last() || walk.fromLink())) {
        return {};
    }
    const Calls& calls = *options.calls;
    const HeldSignals held;
    const int folder = walk.folder().get();
    // Opened for writing too: the user may write it, and the name still
    // leads to the very file the walk reached. Locked, so that no other
    // rewrite of ours goes on meanwhile, and looked at again once locked.
    Fd old;
    struct stat st {};
    std::optional<Version> before;
    if (exists) {
        old = OpenAt(calls, folder, walk.name(),
                     O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat named {};
        if (!old.ok() || Again([&] { return calls.Flock(old.get(), LOCK_EX); }) != 0 ||
            calls.FStat(old.get(), &st) != 0 || !S_ISREG(st.st_mode) || IdOf(st) != walk.id() ||
            calls.FStatAt(folder, walk.name().c_str(), &named) != 0 || IdOf(named) != walk.id()) {
            return {};
        }
        before = VersionThrough(calls, old.get());
        if (!before) {
            return {};
        }
        if (options.expect && *options.expect != *before) {
            return Only(Status::Changed);
        }
    }
    RemoveLeftovers(calls, folder, walk.name());

    std::string temp;
    Fd out = MakeTemp(calls, folder, walk.name(), exists ? 0600 : 0666, O_WRONLY, temp);
    if (!out.ok()) {
        // Only where the folder refuses the user new files is the file itself
        // rewritten, and only by way of a record.
        if (exists && (errno == EACCES || errno == EPERM) && options.record) {
            const std::optional<Arrival> record = options.record();
            if (record && UsableRecord(*record)) {
                return RewriteInPlace(calls, walk, old.get(), *before, produce, *record);
            }
        }
        return {};
    }
    const auto dropTemp = [&] { (void)calls.UnlinkAt(folder, temp.c_str()); };
    if (exists) {
        // Best effort: the owner can only be kept where we may give files away.
        (void)calls.FChown(out.get(), st.st_uid, st.st_gid);
    }
    const ReadAt oldBytes = exists ? ReaderThrough(calls, old.get())
                                   : [](std::uint64_t, char*, std::size_t) -> ssize_t { return 0; };
    Digest digest;
    const Made made = produce(oldBytes, [&](std::string_view bytes) {
        const bool ok = WriteAllAt(calls, out.get(), bytes, digest.Get().size);
        digest.Add(bytes);
        return ok;
    });
    if (made == Made::Same && exists) {
        dropTemp();
        return {Status::Same, walk.id(), *before, {}};
    }
    struct stat made_st {};
    const bool written =
        made == Made::Written &&
        (!exists || (Again([&] { return calls.FChmod(out.get(), st.st_mode & 07777); }) == 0 &&
                     Unchanged(calls, old.get(), st))) &&
        Again([&] { return calls.FSync(out.get()); }) == 0 &&
        calls.FStat(out.get(), &made_st) == 0 && out.Close();
    if (!written) {
        dropTemp();
        return {};
    }
    const Placed placed = TakePlace(calls, folder, temp, walk.name(),
                                    exists ? std::optional(walk.id()) : std::nullopt);
    if (placed.status == Status::Refused) {
        return {};
    }
    Outcome outcome{placed.status, IdOf(made_st), digest.Get(), placed.kept};
    if (!SyncFolder(calls, folder) && outcome.status == Status::Written) {
        outcome.status = Status::NotDurable;
    }
    return outcome;
}

} // namespace zolt
