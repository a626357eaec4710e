#pragma once

#include "launchlist/trust/PathTrust.hpp"
#include "platform/DesktopEntryFile.hpp"
#include "platform/DirectoryEnumerator.hpp"
#include "platform/FileStamp.hpp"
#include "platform/PathWalk.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace zolt {

// The bytes of a desktop entry file a walk opened, as far as the search and
// the index both read one (1 MiB): they must parse the same bytes. buffer
// grows as needed and is kept for the next file; the view lies in it.
[[nodiscard]] std::string_view ReadEntryFile(const Arrival& file, std::vector<char>& buffer);

// What a look through the applications folders found there, kept between
// starts (DesktopEntrySearch): every folder it entered with the stamp it had,
// the items of its listing the search looks at, in the listing's order, and
// for each entry file its stamp and what it says. A start that finds a
// folder's stamp unchanged takes its listing from here, and an entry file
// whose stamp is unchanged is not read again: a folder's names and order
// change only with its stamp, a file's bytes only with its own (the change
// time every change sets). Everything else is looked at as before: links,
// folders on file systems whose change times are not this machine's own, and
// what changed too near the reading for a later change to show
// (kRacyMarginNs).
//
// Its bytes are its own format, checked whole (a checksum over them) before
// anything in them is used: bytes that are not an index of this form are no
// index.
class DesktopIndex {
public:
    // A folder or file whose change time lies this near the start of the
    // reading, or after it, may change again within the same tick of the
    // clock that stamps it, or of a file system's coarser time: it is looked
    // at anew at every start until it lies further back.
    static constexpr std::int64_t kRacyMarginNs = 2'000'000'000;
    // A folder's reference where the index has no node: the folder was not
    // entered, or changed too recently (the search should see it indexed),
    // or it is on a file system whose change times are not kept here (never).
    static constexpr std::uint32_t kNoNode = 0xFFFFFFFF;
    static constexpr std::uint32_t kNotIndexed = 0xFFFFFFFE;

    // One entry file as it was read.
    struct File {
        FileStamp stamp;
        // Changed too near the reading: its bytes tell nothing of today's.
        bool racy = false;
        // The group's first Exec key, and its program (ExecProgram).
        bool exec = false;
        std::string_view program;
        // What Parse says of the group (with an Exec key only).
        bool application = true;
        bool hidden = false;
        TerminalKey terminal = TerminalKey::False;
        // 1 + the number of the nearest earlier file of the same
        // desktop-file ID; 0 when none came before it.
        std::uint32_t sameIdBefore = 0;
    };

    // One item of a folder's listing that the search looks at.
    struct Item {
        enum class Kind : std::uint8_t {
            File,   // an entry file: FileAt(ref)
            Folder, // a folder: node ref, or kNoNode, kNotIndexed
            Other,  // anything else the search steps to (a link), looked at anew
        };
        Kind kind = Kind::Other;
        FileKind listed = FileKind::Missing; // as the listing gave it
        std::string_view name;
        std::uint32_t ref = kNoNode;
    };

    // The items of a node, one after the other, as they are stored.
    class Items {
    public:
        // The next item, or false after the last.
        bool Next(Item& item);

    private:
        friend class DesktopIndex;
        Items(std::string_view rest, std::uint32_t count) : rest_(rest), left_(count) {}
        std::string_view rest_; // from the next item to the end of the bytes
        std::uint32_t left_;
    };

    // Whether the listing of a folder at depth (its applications folder: 0)
    // holds anything the search looks at by this name and kind.
    [[nodiscard]] static bool Considered(std::string_view name, FileKind kind, int depth);
    // Folders below an applications folder the search goes into, at most.
    static constexpr int kMaxDepth = 8;

    // The folder the index lives in: $XDG_CACHE_HOME/zolt (unset or empty:
    // $HOME/.cache/zolt); nothing where neither is an absolute path.
    [[nodiscard]] static std::optional<std::string> Folder(const char* cacheHome, const char* home);
    // The index's name there, for these applications folders and this user:
    // each set of folders has an index of its own.
    [[nodiscard]] static std::string FileName(const std::vector<std::string>& folders, uid_t user);

    // Reads the applications folders (in this order, judged by trust, listed
    // by listings) through walker, as the search would, and returns the
    // index's bytes. Every entry file of a folder entered is read, whoever's
    // it is: whether it counts is asked at each start. What changed at
    // settledBefore (a change-clock time) or later is held as changed too
    // recently: by default, the reading's start less kRacyMarginNs.
    [[nodiscard]] static std::string Build(const std::vector<std::string>& folders,
                                           const Walker& walker,
                                           const DirectoryEnumerator& listings,
                                           const PathTrust& trust,
                                           std::optional<std::int64_t> settledBefore = {});

    // The checksum an index's bytes end with, of those before it (8 bytes,
    // least significant first).
    [[nodiscard]] static std::uint64_t Checksum(std::string_view body);

    // The index in bytes, when they are one of this form, for these folders
    // and this user, whole; nothing otherwise.
    [[nodiscard]] static std::optional<DesktopIndex>
    Read(std::string bytes, const std::vector<std::string>& folders, uid_t user);

    // The node of applications folder i (in the order given), or kNoNode,
    // kNotIndexed.
    [[nodiscard]] std::uint32_t Top(std::size_t i) const {
        return i < tops_.size() ? tops_[i] : kNoNode;
    }
    // A folder the search entered: the stamp it had, and its items.
    [[nodiscard]] FileStamp NodeStamp(std::uint32_t node) const;
    [[nodiscard]] Items NodeItems(std::uint32_t node) const;
    [[nodiscard]] File FileAt(std::uint32_t ref) const;
    // FileAt(ref).sameIdBefore alone.
    [[nodiscard]] std::uint32_t SameIdBefore(std::uint32_t ref) const;
    [[nodiscard]] std::size_t Files() const { return files_; }
    [[nodiscard]] std::size_t Nodes() const { return nodes_.size(); }

private:
    DesktopIndex() = default;

    // The bytes, checked whole and read in place: held apart, so that they
    // stay where they are when the index moves.
    std::unique_ptr<const std::string> bytes_;
    std::vector<std::uint32_t> tops_;
    std::vector<std::uint32_t> nodes_; // where each node starts in bytes_
    std::size_t files_ = 0;
    std::size_t filesAt_ = 0; // where the file records start
    std::size_t programsAt_ = 0;
};

} // namespace zolt
