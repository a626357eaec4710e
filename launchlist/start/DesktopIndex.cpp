/*
 * Packs the desktop entries found under a list of folders into one checksummed string, and reads
 * such a string back. Builder walks the folders depth first, gathers nodes (a folder's stamp and
 * items) and file records in memory, and then lays them out through Writer with the numbers that
 * link them. Read checks the whole layout through Reader before it hands out an index, and the
 * accessors then decode from the kept bytes by offset, relying on those checks. Field order and
 * widths must therefore stay the same in Builder, Read, the accessors and the size constants.
 */
#include "launchlist/start/DesktopIndex.hpp"

#include "platform/WholeFile.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <utility>

namespace zolt {

namespace {

// The length is given so that the literal's closing zero byte is left out. Read refuses bytes that
// do not begin with exactly these eight.
constexpr std::string_view kMagic{"ZltDskI\x01", 8};
// Past these the bytes are no index of a real desktop: a bound on what a
// damaged file can make a start allocate.
constexpr std::size_t kMaxFolders = 1024;
constexpr std::size_t kMaxNodes = std::size_t{1} << 20;
constexpr std::size_t kMaxFiles = std::size_t{1} << 22;
// Also the most that the single byte holding an item's name length can tell, so a larger limit
// would need a wider field.
constexpr std::size_t kMaxName = 255;
// An Exec program longer than this is looked at anew at each start.
constexpr std::size_t kMaxProgram = 4096;
// The stored sizes: a stamp, a node's head (stamp, item count), an item but
// its name (kind, listed kind, name length, reference), a file record
// (stamp, flags, same-ID link, program offset and length).
constexpr std::size_t kStampBytes = 53;
// 57 bytes. Read multiplies this by the node count to refuse a count that the remaining bytes
// could not hold.
constexpr std::size_t kNodeHeadBytes = kStampBytes + 4;
constexpr std::size_t kItemBytes = 3 + 4;
constexpr std::size_t kFileBytes = kStampBytes + 1 + 4 + 4 + 2;
// How far an entry file is read (ReadEntryFile), and the first piece of it.
constexpr std::size_t kMaxEntryBytes = std::size_t{1} << 20;
constexpr std::size_t kFirstReadBytes = std::size_t{64} << 10;

// These bits are stored in each file record, so giving one another value changes the meaning of
// indexes already written.
enum Flag : std::uint8_t {
    kRacy = 1,
    kExec = 2,
    kApplication = 4,
    kHidden = 8,
    kTerminal = 16,
};

// A checksum that costs little beside reading the bytes (two additions a
// word, the second sum weighing each word by its place): it tells damage,
// not tampering, as the file is the user's own in a folder only the user may
// write.
std::uint64_t Sum(std::string_view bytes) {
    std::uint64_t sum = 0x9E3779B97F4A7C15ULL;
    std::uint64_t weighed = bytes.size();
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word = 0;
        // Copied rather than read through a pointer cast, as the bytes need not be aligned for a
        // 64-bit word.
        std::memcpy(&word, bytes.data() + at, sizeof word);
        sum += word;
        weighed += sum;
    }
    // The last bytes that fill no word, such as 3 of 11. Each counts one more than its value, so
    // that a zero byte changes the sum too.
    for (; at < bytes.size(); ++at) {
        sum += static_cast<std::uint8_t>(bytes[at]) + 1U;
        weighed += sum;
    }
    std::uint64_t hash = (sum ^ (weighed << 32 | weighed >> 32)) * 0xC2B2AE3D27D4EB4FULL;
    hash ^= hash >> 29;
    return hash * 0x165667B19E3779F9ULL ^ weighed;
}

class Writer {
public:
    void U8(std::uint8_t v) { bytes_ += static_cast<char>(v); }
    void U16(std::uint16_t v) { Fixed(v); }
    void U32(std::uint32_t v) { Fixed(v); }
    void U64(std::uint64_t v) { Fixed(v); }
    void Text32(std::string_view text) {
        U32(static_cast<std::uint32_t>(text.size()));
        bytes_ += text;
    }
    // The fields take 8+8+1+4+4+4+8+8+8 = 53 bytes, which must stay equal to kStampBytes, and
    // Reader::Stamp takes them in the same order.
    void Stamp(const FileStamp& stamp) {
        U64(stamp.id.device);
        U64(stamp.id.inode);
        U8(static_cast<std::uint8_t>(stamp.kind));
        U32(stamp.ownership.owner);
        U32(stamp.ownership.mode);
        U32(stamp.ownership.group);
        U64(stamp.size);
        U64(static_cast<std::uint64_t>(stamp.modifiedNs));
        U64(static_cast<std::uint64_t>(stamp.changedNs));
    }
    void Raw(std::string_view bytes) { bytes_ += bytes; }
    // The checksum is worked out before its own eight bytes are added, so it covers all that comes
    // before it. The bytes are moved out, so this is the last call on a Writer.
    [[nodiscard]] std::string Finish() {
        U64(DesktopIndex::Checksum(bytes_));
        return std::move(bytes_);
    }

private:
    // Little-endian, whatever the machine.
    template <typename T> void Fixed(T v) {
        // Lowest byte first: the 16-bit value 0x0102 is stored as 02 01.
        for (std::size_t i = 0; i < sizeof v; ++i) {
            bytes_ += static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }
    std::string bytes_;
};

// Takes fields off the front of a view it does not own. A failure sticks: from then on each read
// gives zero or an empty view and the position stays put, so a caller may read a run of fields and
// ask Ok once at the end.
class Reader {
public:
    explicit Reader(std::string_view bytes) : bytes_(bytes) {}
    [[nodiscard]] bool Ok() const { return ok_; }
    [[nodiscard]] bool AtEnd() const { return at_ == bytes_.size(); }
    [[nodiscard]] std::size_t Remaining() const { return bytes_.size() - at_; }

    std::uint8_t U8() { return Fixed<std::uint8_t>(); }
    std::uint16_t U16() { return Fixed<std::uint16_t>(); }
    std::uint32_t U32() { return Fixed<std::uint32_t>(); }
    std::uint64_t U64() { return Fixed<std::uint64_t>(); }
    std::string_view Bytes(std::size_t n) {
        // Compared with what is left rather than as at_ + n, which a huge n could make wrap round.
        // at_ never passes the end, so the subtraction cannot go below zero.
        if (!ok_ || n > bytes_.size() - at_) {
            ok_ = false;
            return {};
        }
        const std::string_view out = bytes_.substr(at_, n);
        at_ += n;
        return out;
    }
    std::string_view Text32() { return Bytes(U32()); }
    FileStamp Stamp() {
        FileStamp stamp;
        stamp.id.device = static_cast<dev_t>(U64());
        stamp.id.inode = static_cast<ino_t>(U64());
        const std::uint8_t kind = U8();
        // Checked because a number from the file may name no FileKind; the stamp returned is then
        // of no use and Ok tells so.
        if (kind > static_cast<std::uint8_t>(FileKind::Other)) {
            ok_ = false;
        }
        stamp.kind = static_cast<FileKind>(kind);
        stamp.ownership.owner = static_cast<uid_t>(U32());
        stamp.ownership.mode = static_cast<mode_t>(U32());
        stamp.ownership.group = static_cast<gid_t>(U32());
        stamp.size = U64();
        stamp.modifiedNs = static_cast<std::int64_t>(U64());
        stamp.changedNs = static_cast<std::int64_t>(U64());
        return stamp;
    }
    void Fail() { ok_ = false; }

private:
    // Little-endian, whatever the machine.
    template <typename T> T Fixed() {
        if (!ok_ || sizeof(T) > bytes_.size() - at_) {
            ok_ = false;
            return 0;
        }
        const char* raw = bytes_.data() + at_;
        at_ += sizeof(T);
        T v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, raw, sizeof(T));
        } else {
            // From the last stored byte down, so that the first one ends up lowest: 02 01 gives
            // 0x0102.
            for (std::size_t i = sizeof(T); i-- > 0;) {
                v = static_cast<T>((v << 8) | static_cast<std::uint8_t>(raw[i]));
            }
        }
        return v;
    }

    std::string_view bytes_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

bool IsDesktopName(std::string_view name) {
    // The suffix itself has 8 characters, so a file named just ".desktop" is no entry, while
    // "a.desktop" is.
    return name.size() > 8 && name.ends_with(".desktop");
}

// Asked both when building and when reading back: a stored name must be one plain step below its
// folder, and its length must fit in one byte.
bool ValidName(std::string_view name) {
    return !name.empty() && name.size() <= kMaxName && name != "." && name != ".." &&
           std::none_of(name.begin(), name.end(), [](char c) { return c == '/' || c == '\0'; });
}

// One reading of the folders into the index's form.
class Builder {
public:
    Builder(const Walker& walker, const DirectoryEnumerator& listings, const PathTrust& trust,
            std::int64_t settledBefore)
        : walker_(walker), listings_(listings), judge_(trust), user_(trust.User()),
          since_(settledBefore) {}

    // The folders are all walked before anything is written, as the counts and the top folders'
    // node numbers stand ahead of the nodes. The order is: magic, user, folders, tops, counts,
    // nodes with their items, file records, programs, checksum.
    std::string Build(const std::vector<std::string>& folders) {
        std::vector<std::uint32_t> tops;
        tops.reserve(folders.size());
        for (const std::string& folder : folders) {
            tops.push_back(NodeOf(walker_.List(folder, judge_), "", 0));
        }
        Writer out;
        out.Raw(kMagic);
        out.U32(static_cast<std::uint32_t>(user_));
        out.U32(static_cast<std::uint32_t>(folders.size()));
        for (const std::string& folder : folders) {
            out.Text32(folder);
        }
        for (const std::uint32_t top : tops) {
            out.U32(top);
        }
        out.U32(static_cast<std::uint32_t>(nodes_.size()));
        out.U32(static_cast<std::uint32_t>(files_.size()));
        for (const PendingNode& node : nodes_) {
            out.Stamp(node.stamp);
            out.U32(static_cast<std::uint32_t>(node.items.size()));
            for (const PendingItem& item : node.items) {
                out.U8(static_cast<std::uint8_t>(item.kind));
                out.U8(static_cast<std::uint8_t>(item.listed));
                out.U8(static_cast<std::uint8_t>(item.name.size()));
                out.Raw(item.name);
                out.U32(item.ref);
            }
        }
        // The programs stand together after the records, which keeps every record at one size and
        // lets FileAt find it by multiplying. With "/usr/bin/a" and then "b", the offsets are 0
        // and 10 and the lengths 10 and 1.
        std::string programs;
        for (const PendingFile& file : files_) {
            out.Stamp(file.stamp);
            out.U8(file.flags);
            out.U32(file.sameIdBefore);
            out.U32(static_cast<std::uint32_t>(programs.size()));
            // Fits in 16 bits because ItemOf makes no record for a program longer than
            // kMaxProgram.
            out.U16(static_cast<std::uint16_t>(file.program.size()));
            programs += file.program;
        }
        out.Text32(programs);
        return out.Finish();
    }

private:
    struct PendingItem {
        DesktopIndex::Item::Kind kind;
        FileKind listed;
        std::string name;
        std::uint32_t ref;
    };
    struct PendingNode {
        FileStamp stamp;
        std::vector<PendingItem> items;
    };
    struct PendingFile {
        FileStamp stamp;
        std::uint8_t flags = 0;
        std::uint32_t sameIdBefore = 0;
        std::string program;
    };

    // A change so recent may be followed by another that leaves the same change time, so an equal
    // stamp would prove nothing. The limit itself counts as racy: with since_ at 1000, a stamp of
    // 1000 is racy and one of 999 is not.
    [[nodiscard]] bool Racy(const FileStamp& stamp) const { return stamp.changedNs >= since_; }

    // The node of a folder a walk reached, as the search would enter it.
    std::uint32_t NodeOf(const Arrival& folder, const std::string& idPrefix, int depth) {
        if (!judge_.Entered(folder) || !judge_.Lasting(folder)) {
            return DesktopIndex::kNoNode;
        }
        if (!FileStamps::ChangeTimesKept(folder)) {
            return DesktopIndex::kNotIndexed;
        }
        // The order of the tests matters: a folder is marked as visited only once it has a stamp
        // that is not racy. A second way to the same folder then finds it in the set and gets no
        // node.
        const std::optional<FileStamp> stamp = FileStamps::Of(folder);
        if (!stamp || Racy(*stamp) ||
            !visited_.insert({stamp->id.device, stamp->id.inode}).second) {
            return DesktopIndex::kNoNode;
        }
        // The node takes its number before its subfolders are walked, so a child's number is
        // higher than its parent's, which Read insists on.
        const auto ref = static_cast<std::uint32_t>(nodes_.size());
        nodes_.push_back({*stamp, {}});
        std::vector<PendingItem> items;
        const auto listing = listings_.Open(folder);
        while (FolderEntry* entry = listing->Next()) {
            const std::string& name = entry->Name();
            const FileKind kind = entry->Kind();
            if (!DesktopIndex::Considered(name, kind, depth) || !ValidName(name)) {
                continue;
            }
            items.push_back(ItemOf(folder, name, kind, idPrefix, depth));
        }
        // Set through the number, not a reference kept from above: the walk of the subfolders adds
        // to nodes_, which may move its elements.
        nodes_[ref].items = std::move(items);
        return ref;
    }

    PendingItem ItemOf(const Arrival& folder, const std::string& name, FileKind kind,
                       const std::string& idPrefix, int depth) {
        // Starts as a bare name. Each early return for something that is no folder leaves it so,
        // and the index still lists the name, but with no record of the file's contents.
        PendingItem item{DesktopIndex::Item::Kind::Other, kind, name, DesktopIndex::kNoNode};
        if (kind == FileKind::Directory) {
            // One the search may not enter now has no node: should it come
            // to be entered, the index is due again.
            const Arrival step =
                walker_.Step(folder, name, judge_, {.read = IsDesktopName(name), .list = true});
            item.kind = DesktopIndex::Item::Kind::Folder;
            if (judge_.Entered(step)) {
                // The prefix builds the desktop-file ID: "a.desktop" in the subfolder "kde" gets
                // the prefix "kde-" and so the ID "kde-a.desktop", the same as a file of that name
                // directly in an applications folder.
                item.ref = NodeOf(step, idPrefix + name + "-", depth + 1);
            }
            return item;
        }
        if (kind != FileKind::Regular) {
            return item;
        }
        const Arrival step =
            walker_.Step(folder, name, judge_, {.read = true, .list = true, .listedFile = true});
        const std::optional<FileStamp> stamp =
            step.entered() || !step.entry().ok() ? std::nullopt : FileStamps::Of(step);
        // Only a file every user may read is read for the index: whether this
        // user may, a start could not tell from its stamp.
        if (!stamp || stamp->kind != FileKind::Regular || (stamp->ownership.mode & 0444) != 0444) {
            // Mode 0644 passes the test, as all three read bits are set; 0640 does not, and its
            // item stays a bare name.
            return item;
        }
        PendingFile file;
        file.stamp = *stamp;
        file.flags = Racy(*stamp) ? kRacy : 0;
        // The stamp was taken before this read. If the file is changed in between, the stored
        // stamp is the older one and no longer matches the file.
        const std::string_view bytes = ReadEntryFile(step, buffer_);
        // A file without an Exec still gets a record, with kExec unset, and takes its place in the
        // chain of its ID.
        if (const std::optional<std::string_view> exec = DesktopEntryFile::FirstExec(bytes)) {
            file.program = DesktopEntryFile::ExecProgram(std::string(*exec));
            if (file.program.size() > kMaxProgram) {
                return item;
            }
            const std::optional<DesktopEntryFile::Entry> entry = DesktopEntryFile::Parse(bytes);
            // Set on the strength of the Exec line alone, even where Parse gives no entry; the
            // other flags then stay unset.
            file.flags |= kExec;
            if (entry && entry->application) {
                file.flags |= kApplication;
            }
            if (entry && entry->hidden) {
                file.flags |= kHidden;
            }
            if (entry && entry->terminal == TerminalKey::True) {
                file.flags |= kTerminal;
            }
        }
        const std::string id = idPrefix + name;
        const auto [last, added] = lastOfId_.try_emplace(id, 0);
        // Links each file to the one before it with the same ID, as that file's number plus one,
        // so that 0 can mean none. If files 0, 3 and 5 share an ID, their links are 0, 1 and 4.
        file.sameIdBefore = added ? 0 : last->second + 1;
        last->second = static_cast<std::uint32_t>(files_.size());
        item.kind = DesktopIndex::Item::Kind::File;
        item.ref = static_cast<std::uint32_t>(files_.size());
        files_.push_back(std::move(file));
        return item;
    }

    const Walker& walker_;
    const DirectoryEnumerator& listings_;
    PathTrust::Judge judge_;
    uid_t user_;
    std::int64_t since_;
    // Folders entered once, however many ways lead to them.
    std::set<std::pair<dev_t, ino_t>> visited_;
    std::vector<PendingNode> nodes_;
    std::vector<PendingFile> files_;
    // The number of the latest file recorded for each ID, across all the folders, since a shared
    // ID matters between folders.
    std::map<std::string, std::uint32_t, std::less<>> lastOfId_;
    std::vector<char> buffer_; // ReadEntryFile's, kept from file to file
};

} // namespace

std::uint64_t DesktopIndex::Checksum(std::string_view body) {
    return Sum(body);
}

// Decides by the listed kind, before anything is opened. A kind other than Regular, Directory and
// Other passes whatever its name, since what it leads to is not known yet. The top folders' own
// items have depth 0.
bool DesktopIndex::Considered(std::string_view name, FileKind kind, int depth) {
    if (name == "." || name == "..") {
        return false;
    }
    return !(kind == FileKind::Other || (kind == FileKind::Regular && !IsDesktopName(name)) ||
             (kind == FileKind::Directory && depth >= kMaxDepth));
}

std::optional<std::string> DesktopIndex::Folder(const char* cacheHome, const char* home) {
    if (cacheHome != nullptr && *cacheHome != '\0') {
        // A cacheHome that is set but relative gives no folder at all; home is tried only when
        // cacheHome is null or empty. So "/c" gives "/c/zolt", and "c" gives nothing even with a
        // good home.
        return cacheHome[0] == '/' ? std::optional<std::string>(std::string(cacheHome) + "/zolt")
                                   : std::nullopt;
    }
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.cache/zolt";
    }
    return std::nullopt;
}

std::string DesktopIndex::FileName(const std::vector<std::string>& folders, uid_t user) {
    std::string key = std::to_string(user);
    for (const std::string& folder : folders) {
        // The zero byte keeps the parts apart, so that the lists "/a", "/b" and "/a/b" give
        // different keys. Should two keys still share a hash, Read tells them apart by the stored
        // user and folders.
        key += '\0';
        key += folder;
    }
    static constexpr std::string_view kHex = "0123456789abcdef";
    std::string name = "desktop-entries-";
    // Sixteen hex digits, lowest first: a hash ending in 2f gives a name whose digits begin "f2".
    for (std::uint64_t v = Sum(key), i = 0; i < 16; ++i, v >>= 4) {
        name += kHex[v & 15];
    }
    return name;
}

std::string DesktopIndex::Build(const std::vector<std::string>& folders, const Walker& walker,
                                const DirectoryEnumerator& listings, const PathTrust& trust,
                                std::optional<std::int64_t> settledBefore) {
    // The default limit is taken from the clock before the walk begins, so whatever changes during
    // the walk counts as racy.
    return Builder(walker, listings, trust,
                   settledBefore.value_or(FileStamps::ChangeClockNs() - kRacyMarginNs))
        .Build(folders);
}

std::optional<DesktopIndex>
DesktopIndex::Read(std::string bytes, const std::vector<std::string>& folders, uid_t user) {
    if (bytes.size() < kMagic.size() + 8 ||
        std::string_view(bytes).substr(0, kMagic.size()) != kMagic) {
        return std::nullopt;
    }
    const std::string_view body = std::string_view(bytes).substr(0, bytes.size() - 8);
    // The last eight bytes are the checksum of all the others. The size test above makes sure that
    // they do not overlap the magic.
    Reader trailer(std::string_view(bytes).substr(body.size()));
    if (Sum(body) != trailer.U64()) {
        return std::nullopt;
    }
    DesktopIndex index;
    // On the heap, so that views into the bytes stay good when the index is moved. The move may
    // leave body pointing at nothing, so below this line only its size is used.
    index.bytes_ = std::make_unique<const std::string>(std::move(bytes));
    const std::string_view all = *index.bytes_;
    Reader in(all.substr(0, body.size()));
    (void)in.Bytes(kMagic.size());
    if (in.U32() != user) {
        return std::nullopt;
    }
    const std::uint32_t folderCount = in.U32();
    if (folderCount != folders.size() || folderCount > kMaxFolders) {
        return std::nullopt;
    }
    for (const std::string& folder : folders) {
        // The same folders in the same order, as the order decides which entry hides which.
        if (in.Text32() != folder) {
            return std::nullopt;
        }
    }
    for (std::uint32_t i = 0; i < folderCount; ++i) {
        index.tops_.push_back(in.U32());
    }
    const std::uint32_t nodeCount = in.U32();
    const std::uint32_t fileCount = in.U32();
    // The counts are held against the bytes left before anything is reserved for them: 3 nodes and
    // 2 files need at least 3*57 + 2*64 = 299 bytes. A failed read further up, which gave zeros,
    // is caught here too.
    if (!in.Ok() || nodeCount > kMaxNodes || fileCount > kMaxFiles ||
        std::size_t{nodeCount} * kNodeHeadBytes + std::size_t{fileCount} * kFileBytes >
            in.Remaining()) {
        return std::nullopt;
    }
    const auto folderRef = [nodeCount](std::uint32_t ref, std::uint32_t after) {
        return ref == kNoNode || ref == kNotIndexed || (ref < nodeCount && ref > after);
    };
    if (std::any_of(index.tops_.begin(), index.tops_.end(), [&](std::uint32_t top) {
            return top != kNoNode && top != kNotIndexed && top >= nodeCount;
        })) {
        return std::nullopt;
    }
    // Everything is checked here once, so that what is read later needs no
    // check: each node's items, each reference (a node comes after its
    // parent, as the search enters them, so no way leads back), each file.
    index.nodes_.reserve(nodeCount);
    for (std::uint32_t n = 0; n < nodeCount; ++n) {
        // Where the node starts, counted from the front of the whole string, as NodeStamp and
        // NodeItems use it.
        index.nodes_.push_back(static_cast<std::uint32_t>(body.size() - in.Remaining()));
        (void)in.Stamp();
        const std::uint32_t itemCount = in.U32();
        // One byte more than kItemBytes because a name is never empty, so 10 items need at least
        // 80 bytes.
        if (!in.Ok() || std::size_t{itemCount} * (kItemBytes + 1) > in.Remaining()) {
            return std::nullopt;
        }
        for (std::uint32_t i = 0; i < itemCount; ++i) {
            const std::uint8_t kind = in.U8();
            const std::uint8_t listed = in.U8();
            const std::string_view name = in.Bytes(in.U8());
            const std::uint32_t ref = in.U32();
            if (!in.Ok() || kind > static_cast<std::uint8_t>(Item::Kind::Other) ||
                listed > static_cast<std::uint8_t>(FileKind::Other) || !ValidName(name) ||
                (kind == static_cast<std::uint8_t>(Item::Kind::File) && ref >= fileCount) ||
                (kind == static_cast<std::uint8_t>(Item::Kind::Folder) && !folderRef(ref, n))) {
                return std::nullopt;
            }
        }
    }
    index.files_ = fileCount;
    index.filesAt_ = body.size() - in.Remaining();
    const std::string_view records = in.Bytes(std::size_t{fileCount} * kFileBytes);
    const std::string_view programs = in.Text32();
    // The reader stands just past the programs here, so their start is its position less their
    // length.
    index.programsAt_ = body.size() - in.Remaining() - programs.size();
    if (!in.Ok() || !in.AtEnd()) {
        return std::nullopt;
    }
    for (std::uint32_t f = 0; f < fileCount; ++f) {
        Reader record(records.substr(std::size_t{f} * kFileBytes, kFileBytes));
        (void)record.Stamp();
        (void)record.U8();
        const std::uint32_t before = record.U32();
        const std::uint32_t at = record.U32();
        const std::uint16_t length = record.U16();
        // A link of at most f names a file before this one, so following a chain must end. The
        // length is compared with what is left after the offset, which cannot wrap round.
        if (!record.Ok() || before > f || at > programs.size() || length > programs.size() - at) {
            return std::nullopt;
        }
    }
    return index;
}

// Decodes one item and cuts it off the front of rest_; for "a.desktop" that is 1+1+1+9+4 = 16
// bytes. The name is a view into the index's bytes and must not outlive them. At the end item is
// left as it was.
bool DesktopIndex::Items::Next(Item& item) {
    if (left_ == 0) {
        return false;
    }
    --left_;
    Reader in(rest_);
    item.kind = static_cast<Item::Kind>(in.U8());
    item.listed = static_cast<FileKind>(in.U8());
    item.name = in.Bytes(in.U8());
    item.ref = in.U32();
    rest_.remove_prefix(rest_.size() - in.Remaining());
    return true;
}

// The node must be a real number below the node count; kNoNode and kNotIndexed have to be sorted
// out by the caller first.
FileStamp DesktopIndex::NodeStamp(std::uint32_t node) const {
    return Reader(std::string_view(*bytes_).substr(nodes_[node], kStampBytes)).Stamp();
}

DesktopIndex::Items DesktopIndex::NodeItems(std::uint32_t node) const {
    const std::string_view from = std::string_view(*bytes_).substr(nodes_[node] + kStampBytes);
    Reader in(from);
    const std::uint32_t count = in.U32();
    // The items start after the four bytes of the count. For a node at offset 100, the count is at
    // 153 and the items at 157.
    return {from.substr(4), count};
}

DesktopIndex::File DesktopIndex::FileAt(std::uint32_t ref) const {
    Reader in(
        std::string_view(*bytes_).substr(filesAt_ + std::size_t{ref} * kFileBytes, kFileBytes));
    File file;
    file.stamp = in.Stamp();
    const std::uint8_t flags = in.U8();
    file.sameIdBefore = in.U32();
    const std::uint32_t at = in.U32();
    // The offset has to be read in a statement of its own before the length, as the two stand in
    // that order in the record. The program is a view into the index's bytes.
    file.program = std::string_view(*bytes_).substr(programsAt_ + at, in.U16());
    file.racy = (flags & kRacy) != 0;
    file.exec = (flags & kExec) != 0;
    file.application = (flags & kApplication) != 0;
    file.hidden = (flags & kHidden) != 0;
    // A single bit is kept, so whatever was not TerminalKey::True when the index was built comes
    // back as False.
    file.terminal = (flags & kTerminal) != 0 ? TerminalKey::True : TerminalKey::False;
    return file;
}

// Reads just the link, which stands after the stamp and the flags, without decoding the record:
// for file 2 it is at 2*64 + 54 = 182 bytes into the records. A result of 4 means file 3, and 0
// means none.
std::uint32_t DesktopIndex::SameIdBefore(std::uint32_t ref) const {
    Reader in(std::string_view(*bytes_).substr(
        filesAt_ + std::size_t{ref} * kFileBytes + kStampBytes + 1, 4));
    return in.U32();
}

std::string_view ReadEntryFile(const Arrival& file, std::vector<char>& buffer) {
    // The buffer grows and is never made smaller, so one kept from file to file soon needs no more
    // allocation.
    if (buffer.size() < kFirstReadBytes) {
        buffer.resize(kFirstReadBytes);
    }
    const WholeFile::ReadAt read = WholeFile::ReaderOf(file.entry().get());
    std::size_t done = 0;
    while (true) {
        const ssize_t n = read(done, buffer.data() + done, buffer.size() - done);
        // A failed read ends the loop just as the end of the file does, and what was read until
        // then is returned.
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
        // A read that leaves room in the buffer is taken as the last. A file of 100 KiB fills the
        // first 64 KiB, the buffer doubles to 128 KiB, and the second read brings 36 KiB and
        // stops. Past kMaxEntryBytes the rest of a file is left out.
        if (done < buffer.size() || buffer.size() >= kMaxEntryBytes) {
            break;
        }
        buffer.resize(std::min(buffer.size() * 2, kMaxEntryBytes));
    }
    // A view into the caller's buffer, good until that buffer is next filled or resized.
    return {buffer.data(), done};
}

} // namespace zolt
