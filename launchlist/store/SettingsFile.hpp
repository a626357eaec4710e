#pragma once

#include "launchlist/store/Error.hpp"
#include "launchlist/store/ProfileText.hpp"
#include "launchlist/store/SettingsLocation.hpp"
#include "launchlist/store/Texts.hpp"
#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"
#include "platform/TextRules.hpp"
#include "platform/UniqueFd.hpp"
#include "platform/WholeFile.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// The settings file that holds the launch list:
//
//   [ItemCount]
//   Count=N
//   [Item]
//   File0=...
//   File(N-1)=...
//
// Each use judges and opens the file once: a walk down its path from "/",
// judged by PathTrust step by step on what it opens, and reads and writes use
// what the walk judged: a list reached by a way or in a form the rule refuses
// reads as no file, and a name that no longer leads to the file judged is
// never written. A use's reads all come from one open file (Reading), so
// they read one version of the list. Something at the list's name that is no
// regular file, and a list that is no text, are errors, never a missing list.
// A rewrite in place that was cut short is completed or undone (from its
// record in the location's records folder) before the list is read or
// written again.
// Its error messages are in text's charset (the host's value, as the path is).
class SettingsFile {
public:
    // The file a location names. A UserConfig location gets its missing
    // folders on the first write; an Unusable one reads as no file and
    // refuses every write with the error naming its path; an Untrusted one
    // reads as no file too, and RequireTrusted and every write throw
    // UntrustedListMessage(path).
    // Every walk goes through walker, which must outlive the file (and its
    // copies), judged for user; every write's system calls go through calls.
    SettingsFile(SettingsLocation location, TextRules text, const Walker& walker, UserFacts user,
                 const WholeFile::Calls& calls = WholeFile::Kernel())
        : location_(std::move(location)), text_(std::move(text)), walker_(&walker), user_(user),
          calls_(&calls) {}
    // The file at path, whose folder is there already (tests, benchmarks).
    SettingsFile(std::string path, TextRules text, const Walker& walker, UserFacts user)
        : SettingsFile(SettingsLocation{SettingsLocation::Kind::BesideProgram, std::move(path), {}},
                       std::move(text), walker, user) {}

    // A count text as the stored format reads it: "0x"/"0X" on a text longer
    // than two characters, or a leading "$", is hexadecimal (up to 32 bits,
    // read as a signed 32-bit pattern); otherwise an optionally signed decimal
    // that fits in 32 bits. Anything else, the empty text included, is no
    // number: nothing.
    [[nodiscard]] static std::optional<std::int32_t> ParseCount(std::string_view text);

    // Whether entry would be read back exactly as written: no line break or
    // NUL byte in it (WriteIni refuses those) and nothing a read trims at
    // either end (blank, tab, vertical tab, form feed, 0x1A).
    [[nodiscard]] static bool Storable(std::string_view entry);

    // The file read and written; empty for an unusable or untrusted location.
    [[nodiscard]] const std::string& Path() const;
    // Where the file is, as chosen for this start.
    [[nodiscard]] const SettingsLocation& Location() const { return location_; }

    // Throws Error(UntrustedListMessage(path)) for a list others could have
    // written (an Untrusted location); nothing otherwise.
    void RequireTrusted() const;

    // One stretch of the list ReadIni(count) gives: entry stands at index
    // first and repeats up to the next run's first (the last run up to count).
    struct Run {
        std::int32_t first = 0;
        std::string entry;
        friend bool operator==(const Run&, const Run&) = default;
    };

    // What the list's name led to, as a write would judge it.
    struct Judged {
        enum class What : std::uint8_t {
            NoFile, // no list yet, and one may be made there
            File,   // the list a write would replace: id, holding version
            Other,  // anything a write refuses
        };
        What what = What::Other;
        FileId id;
        // File: the bytes it held (none when they could not be read).
        std::optional<WholeFile::Version> version;
        friend bool operator==(const Judged&, const Judged&) = default;
    };

    // A write that did replace the list but failed after that: the list is
    // stored (Stored() says what the name leads to now), and the message
    // says what is not as it should be.
    class StoredWithError : public Error {
    public:
        StoredWithError(const std::string& message, Judged stored)
            : Error(message), stored_(stored) {}
        [[nodiscard]] const Judged& Stored() const { return stored_; }

    private:
        Judged stored_;
    };

    // One entry read alone, and the key it was read from (File<key>; 0 when
    // no key gave it: an empty entry).
    struct Drawn {
        std::string entry;
        std::int32_t key = 0;
    };

    // One use's look at the list: judged and opened once. Everything it
    // reads comes from that one open file, and Judgement() is what the walk
    // found, so a write after it (WriteIni with it) replaces exactly what
    // was read. It refers to its file.
    class Reading {
    public:
        // ItemCount/Count; 0 for a missing file (or one the rule refuses to
        // read), section or key, and for a blank value. Any other value that
        // ParseCount finds no number in throws Error(MalformedCountMessage(
        // path, value)): read as 0 it would make a first run, whose search
        // replaces the list.
        [[nodiscard]] std::int32_t ReadCount() const;

        // The list ReadIni(count) gives, as runs in index order: one per File
        // key present below count (the first key of a name counts), each cut
        // to 255 bytes, led by a run of an empty entry when File0 is missing.
        // Nothing for count <= 0. Costs what the file holds, not what count
        // says: a hand-edited Count=2147483647 over two keys is two runs.
        [[nodiscard]] std::vector<Run> ReadRuns(std::int32_t count) const;

        // Entry index (>= 0) of ReadIni(count), the same for every count
        // above index: the highest File key at or below index, cut to 255
        // bytes; empty when there is none. One pass over the file that holds
        // no more than that entry and the line being read.
        [[nodiscard]] std::string ReadEntry(std::int32_t index) const;
        // The same, with the key it came from.
        [[nodiscard]] Drawn ReadDrawn(std::int32_t index) const;

        // File0 .. File(count-1) of section Item in order, each cut to 255
        // bytes. A missing key repeats the entry before it (an empty entry
        // for File0). Nothing for count <= 0. Holds count strings, so a count
        // taken from the file belongs in ReadRuns or ReadEntry instead.
        [[nodiscard]] std::vector<std::string> ReadIni(std::int32_t count) const;

        // What the walk found, with the version of the list's bytes (read
        // whole the first time it is asked): ask it before the reads whose
        // list a write will store, so that a list changed after it is
        // never overwritten.
        [[nodiscard]] const Judged& Judgement() const;

    private:
        friend class SettingsFile;
        Reading(const SettingsFile& file, std::optional<Arrival> list, Judged judged,
                ProfileText::Encoding encoding = ProfileText::Encoding::Bytes)
            : file_(&file), list_(std::move(list)), judged_(judged), encoding_(encoding) {}
        [[nodiscard]] int ListFd() const { return list_ ? list_->entry().get() : -1; }
        // The list's text, front to back.
        [[nodiscard]] WholeFile::ReadAt Text() const;
        // Calls visit(i, key) for each key FileI of the first Item section,
        // in file order, until it returns Stop; a read error throws.
        template <typename Visit> void ScanFileKeys(Visit&& visit) const;
        const SettingsFile* file_;
        // The walk that reached the list and opened it; none for no list.
        std::optional<Arrival> list_;
        mutable Judged judged_;
        mutable bool versionRead_ = false;
        ProfileText::Encoding encoding_;
    };

    // Walks to the list once and opens it. A trusted list the user may not
    // read throws Error(ReadRefusedMessage(path)): read as missing, its count
    // would make a first run whose search replaces it. An untrusted or
    // unusable location reads as no file.
    [[nodiscard]] Reading Open() const;
    // The same from the walk that chose this file (SettingsLocation::Chosen),
    // when it was asked for this file's path (links on the way or not): the
    // choice and the reads are one walk.
    [[nodiscard]] Reading Open(Arrival chosen) const;

    // Writes Count = list size, then File0 .. File(size-1) in list order, in one
    // replacement of the file, and says what the name now leads to. Keys past the new count stay;
    // a key whose value stays keeps its line byte for byte, a changed one only its value's text,
    // and all other lines stay byte for byte; a list that changes nothing is not written at all.
    // A UTF-16 list stays UTF-16. Throws Error("<path> に書き込めません") when the write is
    // refused, or when an entry holds a line break or a NUL byte (it would read back as a shorter
    // entry, and a different program would start); the old file is then exactly as it was. Missing
    // folders to create are made first. A list others could have written, or a way to it they could
    // have changed, is never written: UntrustedListMessage(path). A new list is made only where
    // only the user and root can add names (never in a sticky folder), and never through a link.
    // Something at the name that is no regular file: NotAFileMessage(path). Where the folder takes
    // no new file, the list is rewritten in place by way of a record in the location's records
    // folder (refused without one). Written, but not flushed or with the old file left under a
    // hidden name: StoredWithError (NotDurableMessage, OldKeptMessage).
    Judged WriteIni(const std::vector<std::string>& list) const;
    // The same, but only over what a Reading found earlier: refused ("<path>
    // に書き込めません") when the name now leads anywhere else (another file,
    // a link put in, a list where there was none, none where there was one)
    // or the list's bytes are no longer those the Reading judged.
    Judged WriteIni(const std::vector<std::string>& list, const Judged& judged) const;

private:
    [[nodiscard]] Reading ReadingOf(Arrival walk) const;
    Judged Write(const std::vector<std::string>& list, const Judged* judged) const;
    // The walk to the record of a rewrite in place of the file id, in a
    // records folder only the user and root may change (made when make);
    // nothing without one.
    [[nodiscard]] std::optional<Arrival> RecordWalk(const FileId& id, bool make) const;
    // Completes or undoes a rewrite in place of the list walk reached that
    // was cut short; false when the list may still be torn.
    [[nodiscard]] bool Recover(const Arrival& walk) const;

    SettingsLocation location_;
    TextRules text_;
    const Walker* walker_;
    UserFacts user_;
    const WholeFile::Calls* calls_;
};

} // namespace zolt
