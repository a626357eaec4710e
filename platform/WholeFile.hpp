#pragma once

#include "platform/PathWalk.hpp"

#include <array>
#include <csignal>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace zolt {

// Reading files a walk opened, and all-or-nothing replacement of the file a
// walk reached. Nothing is kept open between calls.
namespace WholeFile {

// Up to n bytes of a file from offset on: the count read, 0 at its end, -1 on
// an error.
using ReadAt = std::function<ssize_t(std::uint64_t offset, char* into, std::size_t n)>;
// Takes the next bytes of a file being written; false on an error.
using Append = std::function<bool(std::string_view bytes)>;
// What a producer made of the old bytes.
enum class Made : std::uint8_t {
    Failed,  // gave up: nothing may be written
    Same,    // the new bytes would be the old ones: nothing is written (out was not called)
    Written, // the new bytes went to out
};
// Writes the new bytes of a file from its old ones. It may be called more
// than once for one rewrite, and must then make the same bytes each time.
using Produce = std::function<Made(const ReadAt& old, const Append& out)>;

// A version of a file's bytes: their count and a 64-bit digest of them.
struct Version {
    std::uint64_t size = 0;
    std::uint64_t digest = 0;
    friend bool operator==(const Version&, const Version&) = default;
};

// The system calls a rewrite makes, one method each, so that a test can make
// any of them fail, or end the process there. Kernel() makes them.
class Calls {
public:
    Calls() = default;
    Calls(const Calls&) = default;
    Calls& operator=(const Calls&) = default;
    virtual ~Calls() = default;

    [[nodiscard]] virtual int OpenAt(int folder, const char* name, int flags,
                                     mode_t mode) const = 0;
    [[nodiscard]] virtual int Close(int fd) const = 0;
    [[nodiscard]] virtual ssize_t PRead(int fd, char* into, std::size_t n, off_t offset) const = 0;
    [[nodiscard]] virtual ssize_t PWrite(int fd, const char* bytes, std::size_t n,
                                         off_t offset) const = 0;
    [[nodiscard]] virtual int FStat(int fd, struct stat* st) const = 0;
    [[nodiscard]] virtual int FStatAt(int folder, const char* name, struct stat* st) const = 0;
    [[nodiscard]] virtual int FSync(int fd) const = 0;
    [[nodiscard]] virtual int FTruncate(int fd, off_t size) const = 0;
    [[nodiscard]] virtual int FChmod(int fd, mode_t mode) const = 0;
    [[nodiscard]] virtual int FChown(int fd, uid_t owner, gid_t group) const = 0;
    [[nodiscard]] virtual int Flock(int fd, int operation) const = 0;
    [[nodiscard]] virtual int RenameAt2(int folder, const char* from, const char* to,
                                        unsigned flags) const = 0;
    [[nodiscard]] virtual int LinkAt(int folder, const char* from, const char* to) const = 0;
    [[nodiscard]] virtual int UnlinkAt(int folder, const char* name) const = 0;
    // The names in the folder open at folder; false on an error.
    [[nodiscard]] virtual bool ListNames(int folder, std::vector<std::string>& names) const = 0;
};

// SIGTERM, SIGINT and SIGHUP held back for as long as the outermost value
// lives, then taken as they would have been: a write ends whole before the
// program does. Handlers rather than a blocked mask, since any thread may
// take the signal. One thread at a time.
class HeldSignals {
public:
    HeldSignals();
    HeldSignals(const HeldSignals&) = delete;
    HeldSignals& operator=(const HeldSignals&) = delete;
    ~HeldSignals();

private:
    static constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
    static void Note(int signal);
    static inline volatile std::sig_atomic_t held_ = 0;
    static inline int depth_ = 0;
    std::array<struct sigaction, kSignals.size()> before_{};
};

// The running kernel's calls (FStatAt never follows a link).
[[nodiscard]] const Calls& Kernel();

// The bytes of the file open at fd, going on through signals; the
// descriptor's own offset is not moved. The descriptor must outlive the value.
[[nodiscard]] ReadAt ReaderOf(int fd);

// The version of the bytes of the file open at fd, read whole; nothing on a
// read error.
[[nodiscard]] std::optional<Version> VersionOf(int fd);

// What a rewrite did.
struct Outcome {
    enum class Status : std::uint8_t {
        Written,    // the name leads to the new bytes, flushed to disk
        Same,       // the producer changed nothing: the old file stands, unwritten
        Refused,    // nothing written: the old file (or no file) as it was
        Changed,    // the old file was not the version expected: nothing written
        NotDurable, // written, but the folder's flush failed: after a crash the
                    // name may lead to the old file again
        OldKept,    // written, but the file the new one replaced still has the
                    // hidden name kept in the same folder
    };
    Status status = Status::Refused;
    // Unless Refused or Changed: the file the name leads to, and its bytes.
    FileId id;
    Version version;
    std::string kept; // OldKept
};

struct Options {
    // The old file must still hold this version: a file edited in place
    // since is not overwritten.
    std::optional<Version> expect;
    // For a rewrite in place, asked only then: a walk to RecordName(walk.id())
    // in a folder where only the user and root may add or change names,
    // which must find no record there (Recover one first). Without one, no
    // file is rewritten in place.
    std::function<std::optional<Arrival>()> record;
    const Calls* calls = &Kernel();
};

// Makes the file a walk found hold what produce writes from its old bytes:
// the regular file the walk reached (End::Reached), or a new file where it
// found the path's own last name missing (End::Missing, last, not from a
// link). The new bytes go to a temporary file made in the walk's folder
// (exclusively, never through a link), are flushed to disk and take the
// file's place in one step that also tells what they replaced: unless that
// was exactly the file the walk reached (for a new file: unless the name was
// still free), the old state is put back and nothing is written. The file
// keeps its permissions (and its owner, where we may give files away).
// Before that, temporary files of writers that were killed (Zolt's own
// names for this file, the user's, held by no writer) are removed from the
// folder. SIGTERM, SIGINT and SIGHUP wait until the rewrite is over.
// Refused (nothing, the old file untouched): a file with no write bit at all
// (read-only, even for root), one the user may not write, anything but a
// regular file, a walk that ended otherwise, a folder where neither a
// temporary file can be made nor the file rewritten in place, an old file
// that changed while it was read.
// Where the folder refuses a temporary file but the file itself is writable,
// and options.record is given, the file is rewritten in place: its old bytes
// and both versions go first to the record (flushed), the new bytes then
// overwrite the old ones, reading them from the record, and the record goes
// once the file is flushed. A failure puts the old bytes back; a kill leaves
// the record for Recover. Memory holds no more than a piece of the file.
[[nodiscard]] Outcome Rewrite(const Arrival& walk, const Produce& produce,
                              const Options& options = {});

// The name of the record of an in-place rewrite of the file id.
[[nodiscard]] std::string RecordName(const FileId& id);

enum class Recovery : std::uint8_t {
    None,   // no record of this file, or one a live rewrite still holds
    Done,   // the file holds the old bytes or the new ones, and the record is gone
    Failed, // the file may be torn, and the record stays
};
// Completes or undoes the in-place rewrite of the file list reached that was
// cut short, by the record a walk to RecordName(list.id()) reached (the
// user's): a file that holds the new bytes keeps them, any other gets the old
// bytes back. Temporary files of records that killed writers left beside it
// are removed.
[[nodiscard]] Recovery Recover(const Arrival& list, const Arrival& record,
                               const Calls& calls = Kernel());

} // namespace WholeFile

} // namespace zolt
