/*
 * Reads and stores a list of entries kept in an INI-format file as a Count and numbered File keys.
 * Open walks to the file under a PathTrust judge, ReadingOf sorts out what was found there, and
 * the Reading it returns scans the text anew for each question. Its Judgement records which file
 * was read and in what version; passed back to WriteIni, it makes Write refuse a file that is no
 * longer the same. Reading and writing both run Recover before they use an existing file's
 * contents. Failures are thrown as Error, or as StoredWithError when the new list is in place all
 * the same.
 */
#include "launchlist/store/SettingsFile.hpp"

#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/Error.hpp"
#include "launchlist/store/ProfileFile.hpp"
#include "launchlist/trust/PathTrust.hpp"
#include "platform/AsciiCase.hpp"
#include "platform/WholeFile.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace zolt {

namespace {

constexpr std::string_view kCountSection = "ItemCount";
constexpr std::string_view kCountKey = "Count";
constexpr std::string_view kItemSection = "Item";
constexpr std::string_view kCountSections[] = {kCountSection};
constexpr std::string_view kItemSections[] = {kItemSection};

// A line break would end the value early and a NUL ends it on reading: either
// way the entry would read back shorter.
bool BreaksAValue(std::string_view entry) {
    // The length is given because the NUL would otherwise end the literal and drop out of the set.
    return entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string FileKey(std::size_t i) {
    return "File" + std::to_string(i);
}

// i for a key name that a lookup of FileKey(i) would match ("file12", not "File012").
std::optional<std::size_t> FileKeyIndex(std::string_view name) {
    // The shortest name that fits is "File0", five characters.
    if (name.size() < 5 || !AsciiEqualIgnoringCase(name.substr(0, 4), "File")) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(4);
    // FileKey never writes leading zeros, so "File012" is a different key from "File12"; a single
    // "0" is fine.
    if (digits.size() > 1 && digits.front() == '0') {
        return std::nullopt;
    }
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Trailing characters and numbers too large for size_t make the name an unrelated key.
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// What an empty file reads as.
ssize_t NothingToRead(std::uint64_t /*offset*/, char* /*into*/, std::size_t /*n*/) {
    return 0;
}

// The same blanks the profile reader trims from both ends of a value.
bool TrimmedAway(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}

// The folder part of a path ("/" for a name in the root).
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a", while "/b" gives "/", since cutting at the slash would leave nothing.
    return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

} // namespace

// Empty for the other kinds of location, which the callers here take as "no file to open". The
// string is static because a reference to it is returned.
const std::string& SettingsFile::Path() const {
    static const std::string kNone;
    return location_.kind == SettingsLocation::Kind::BesideProgram ||
                   location_.kind == SettingsLocation::Kind::UserConfig
               ? location_.path
               : kNone;
}

// Whether the entry avoids line breaks, NULs and outer blanks, which reading would cut or trim. An
// empty entry is storable.
bool SettingsFile::Storable(std::string_view entry) {
    return !BreaksAValue(entry) &&
           (entry.empty() || (!TrimmedAway(entry.front()) && !TrimmedAway(entry.back())));
}

// Takes decimal with an optional sign, or hexadecimal after "0x" or "$": "31", "0x1F" and "$1F"
// all give 31. The whole text must be a number in range, otherwise there is no result.
std::optional<std::int32_t> SettingsFile::ParseCount(std::string_view text) {
    int base = 10;
    // A bare "0x" is not long enough for this branch and fails below as a decimal with a stray
    // letter.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with('$')) {
        text.remove_prefix(1);
        base = 16;
    }
    if (text.empty()) {
        return std::nullopt;
    }
    if (base == 16) {
        // from_chars would take a sign here; hexadecimal has none.
        if (text.front() == '-' || text.front() == '+') {
            return std::nullopt;
        }
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (ec != std::errc{} || end != text.data() + text.size()) {
            return std::nullopt;
        }
        // Read as 32 unsigned bits, so "$FFFFFFFF" becomes -1, which ReadRuns treats as no
        // entries.
        return static_cast<std::int32_t>(value);
    }
    // from_chars accepts a minus but no plus, so the plus is taken off by hand; a second sign is
    // refused, or "+-5" would pass as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

SettingsFile::Reading SettingsFile::Open() const {
    if (Path().empty()) {
        return {*this, std::nullopt, {}};
    }
    const PathTrust trust(user_);
    PathTrust::Judge judge(trust);
    return ReadingOf(walker_->Read(Path(), judge));
}

SettingsFile::Reading SettingsFile::Open(Arrival chosen) const {
    // An arrival that was asked for under another path says nothing about this file, so the walk
    // is made afresh.
    if (Path().empty() || chosen.asked() != Path()) {
        return Open();
    }
    return ReadingOf(std::move(chosen));
}

// Finds the place of the record belonging to the file with this id. Only a write passes make, so
// reading creates no folders. Nothing comes back when no records folder is set or the place is not
// acceptable.
std::optional<Arrival> SettingsFile::RecordWalk(const FileId& id, bool make) const {
    if (location_.records.empty()) {
        return std::nullopt;
    }
    const PathTrust trust(user_);
    PathTrust::Judge judge(trust);
    Arrival walk = walker_->Walk(location_.records + "/" + WholeFile::RecordName(id), judge,
                                 {.makePrivateFolders = make});
    switch (SettingsLocation::Look(judge, walk)) {
    case SettingsLocation::ListAt::Trusted:
    case SettingsLocation::ListAt::Free:
        return walk;
    default:
        return std::nullopt;
    }
}

bool SettingsFile::Recover(const Arrival& walk) const {
    const std::optional<Arrival> record = RecordWalk(walk.id(), false);
    // Without a place for records there is nothing to recover from, which counts as success.
    return !record || WholeFile::Recover(walk, *record, *calls_) != WholeFile::Recovery::Failed;
}

SettingsFile::Reading SettingsFile::ReadingOf(Arrival walk) const {
    const PathTrust trust(user_);
    const PathTrust::Judge judge(trust);
    switch (SettingsLocation::Look(judge, walk)) {
    case SettingsLocation::ListAt::Trusted: {
        // A list that is there but cannot be read is no missing list: read
        // as one, its count would make a first run whose search replaces it.
        if (!walk.entry().ok() || !Recover(walk)) {
            throw Error(ReadRefusedMessage(Path(), text_));
        }
        const WholeFile::ReadAt raw = WholeFile::ReaderOf(walk.entry().get());
        const ProfileText::Encoding encoding = ProfileText::Detect(raw);
        // The whole UTF-16 file is decoded once up front, so that bad text is reported here and
        // not halfway through a later scan.
        if (encoding != ProfileText::Encoding::Bytes &&
            (text_.Charset() != "UTF-8" || !ProfileText::Decodes(raw, encoding))) {
            throw Error(NotTextMessage(Path(), text_));
        }
        // The version stays empty until Judgement is first asked for it.
        const Judged judged{Judged::What::File, walk.id(), std::nullopt};
        return {*this, std::move(walk), judged, encoding};
    }
    case SettingsLocation::ListAt::Free:
    case SettingsLocation::ListAt::MissingWay:
        return {*this, std::nullopt, {Judged::What::NoFile, {}, std::nullopt}};
    case SettingsLocation::ListAt::Other:
        // Read as no list, it would make a first run whose list could never
        // be stored: every start would search and start anew.
        throw Error(NotAFileMessage(Path(), text_));
    // Here the result is a Reading without a walk and no error; Write throws on the same finding.
    default:
        return {*this, std::nullopt, {}};
    }
}

// Each call builds a new reader, so every scan starts at the beginning of the text.
WholeFile::ReadAt SettingsFile::Reading::Text() const {
    if (ListFd() < 0) {
        return NothingToRead;
    }
    return ProfileText::Decoded(WholeFile::ReaderOf(ListFd()), encoding_);
}

const SettingsFile::Judged& SettingsFile::Reading::Judgement() const {
    // The version is taken at the first call, not at opening, and then kept. An edit made between
    // reading the entries and that first call would therefore count as already seen.
    if (!versionRead_ && judged_.what == Judged::What::File) {
        judged_.version = WholeFile::VersionOf(ListFd());
    }
    versionRead_ = true;
    return judged_;
}

// Passes visit the number and key of each "File<i>" line and skips other keys. A failed read
// throws, so callers do not return a partial list as if it were whole.
template <typename Visit> void SettingsFile::Reading::ScanFileKeys(Visit&& visit) const {
    if (!ProfileFile::Scan(Text(), kItemSections,
                           [&](std::string_view, const ProfileFile::Key& key) {
                               const auto index = FileKeyIndex(key.name);
                               return index ? visit(*index, key) : ProfileFile::ScanStep::Continue;
                           })) {
        throw Error(ReadRefusedMessage(file_->Path(), file_->text_));
    }
}

std::int32_t SettingsFile::Reading::ReadCount() const {
    std::int32_t count = 0;
    std::optional<std::string> malformed;
    // Only the first Count of the first ItemCount section counts, so the read
    // ends there: a start does not pay for the entries below it.
    const bool read = ProfileFile::Scan(
        Text(), kCountSections, [&](std::string_view, const ProfileFile::Key& key) {
            if (!AsciiEqualIgnoringCase(key.name, kCountKey)) {
                return ProfileFile::ScanStep::Continue;
            }
            // An empty Count, or one without "=", leaves 0 and still ends the scan, because the
            // first key of the name is the one that counts.
            if (!key.value.empty()) {
                const std::optional<std::int32_t> parsed = ParseCount(key.value);
                if (parsed) {
                    count = *parsed;
                } else {
                    // Copied, since the view dies with this call and the message is built after
                    // the scan.
                    malformed.emplace(key.value);
                }
            }
            return ProfileFile::ScanStep::Stop;
        });
    // Read short, the count could read 0, and a first run replace the list.
    if (!read) {
        throw Error(ReadRefusedMessage(file_->Path(), file_->text_));
    }
    if (malformed) {
        throw Error(MalformedCountMessage(file_->Path(), *malformed, file_->text_));
    }
    return count;
}

// A run is an entry and the first index it stands for; it lasts until the next run begins, because
// an index without a key of its own repeats the one before. With a count of 5, File1=a and
// File3=b, the runs are {0, ""}, {1, a} and {3, b}.
std::vector<SettingsFile::Run> SettingsFile::Reading::ReadRuns(std::int32_t count) const {
    std::vector<Run> runs;
    if (count <= 0) {
        return runs;
    }
    // A key without a value is missing, and yet the first key of its name.
    std::vector<bool> valued;
    bool inOrder = true;
    ScanFileKeys([&](std::size_t index, const ProfileFile::Key& key) {
        // Keys at or past the count are leftovers and ignored; being below count also makes the
        // cast to 32 bits lossless.
        if (index < static_cast<std::size_t>(count)) {
            const auto first = static_cast<std::int32_t>(index);
            // Strictly rising: a repeated number clears the flag too, so that sorting brings the
            // repeats side by side.
            inOrder = inOrder && (runs.empty() || runs.back().first < first);
            runs.push_back({first, CutTo255(key.value)});
            valued.push_back(key.hasValue);
        }
        return ProfileFile::ScanStep::Continue;
    });
    // Positions are sorted instead of the runs themselves, which keeps each run matched with its
    // flag in valued.
    std::vector<std::size_t> order(runs.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    if (!inOrder) {
        // Stable, so the first key of a name stays ahead of its repeats.
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return runs[a].first < runs[b].first;
        });
    }
    std::vector<Run> kept;
    kept.reserve(runs.size() + 1);
    for (std::size_t o = 0; o < order.size(); ++o) {
        const std::size_t i = order[o];
        // Compared with the previous key in order even if that one was dropped, so a first key
        // without a value still hides its later repeats. Only first is read from a run that has
        // been moved out.
        const bool repeat = o > 0 && runs[order[o - 1]].first == runs[i].first;
        if (!repeat && valued[i]) {
            kept.push_back(std::move(runs[i]));
        }
    }
    // Indexes before the first key read as empty. For a positive count the result thus always
    // starts at 0.
    if (kept.empty() || kept.front().first != 0) {
        kept.insert(kept.begin(), Run{0, std::string{}});
    }
    return kept;
}

// Finds the entry an index shows without building the list: the key with the highest number not
// above index that has a value. For index 4 with File1=a and File3=b that is b, with key 3. A
// negative index, or no such key, leaves the result as it was made. The count is not consulted.
SettingsFile::Drawn SettingsFile::Reading::ReadDrawn(std::int32_t index) const {
    Drawn drawn;
    if (index < 0) {
        return drawn;
    }
    const auto wanted = static_cast<std::size_t>(index);
    std::optional<std::size_t> best;
    // Keys above best met first without a value: their later repeats lose.
    std::vector<std::size_t> valueless;
    ScanFileKeys([&](std::size_t found, const ProfileFile::Key& key) {
        // A repeat of the best key so far loses to the first of its name.
        if (found > wanted || (best && found <= *best) ||
            std::find(valueless.begin(), valueless.end(), found) != valueless.end()) {
            return ProfileFile::ScanStep::Continue;
        }
        if (!key.hasValue) {
            valueless.push_back(found);
            return ProfileFile::ScanStep::Continue;
        }
        best = found;
        drawn.entry = CutTo255(key.value);
        drawn.key = static_cast<std::int32_t>(found);
        // Numbers up to the new best are already turned away by the comparison with best, so they
        // need not be remembered.
        std::erase_if(valueless, [&](std::size_t v) { return v <= found; });
        // An exact match cannot be beaten, so the rest of the file is not read.
        return found == wanted ? ProfileFile::ScanStep::Stop : ProfileFile::ScanStep::Continue;
    });
    return drawn;
}

std::string SettingsFile::Reading::ReadEntry(std::int32_t index) const {
    return ReadDrawn(index).entry;
}

std::vector<std::string> SettingsFile::Reading::ReadIni(std::int32_t count) const {
    std::vector<std::string> entries;
    const std::vector<Run> runs = ReadRuns(count);
    // A negative count must not reach the cast, where it would become a huge size.
    entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t r = 0; r < runs.size(); ++r) {
        // The last run reaches up to count: the runs {0, ""}, {1, a}, {3, b} with a count of 5
        // give "", a, a, b, b.
        const std::int32_t end = r + 1 < runs.size() ? runs[r + 1].first : count;
        entries.insert(entries.end(), static_cast<std::size_t>(end - runs[r].first), runs[r].entry);
    }
    return entries;
}

void SettingsFile::RequireTrusted() const {
    if (location_.kind == SettingsLocation::Kind::Untrusted) {
        throw Error(UntrustedListMessage(location_.path, text_));
    }
}

// Stores without comparing against an earlier reading, so it also replaces a list that changed in
// the meantime.
SettingsFile::Judged SettingsFile::WriteIni(const std::vector<std::string>& list) const {
    return Write(list, nullptr);
}

// Stores only while the place still holds what judged describes: the same file in the same
// version, or still no file.
SettingsFile::Judged SettingsFile::WriteIni(const std::vector<std::string>& list,
                                            const Judged& judged) const {
    return Write(list, &judged);
}

SettingsFile::Judged SettingsFile::Write(const std::vector<std::string>& list,
                                         const Judged* judged) const {
    RequireTrusted();
    // Path() is empty for some kinds of location; this name keeps the messages meaningful for
    // them.
    const std::string& named = location_.path;
    // The whole list is checked before the disk is touched, so one bad entry leaves the old list
    // as it was.
    for (const std::string& entry : list) {
        if (BreaksAValue(entry)) {
            throw Error(WriteRefusedMessage(named, text_));
        }
    }
    if (Path().empty()) {
        throw Error(WriteRefusedMessage(named, text_));
    }
    const PathTrust trust(user_);
    PathTrust::Judge judge(trust);
    const Arrival walk =
        walker_->Walk(Path(), judge, {.makePrivateFolders = !location_.folderToCreate.empty()});
    Judged now;
    switch (SettingsLocation::Look(judge, walk)) {
    case SettingsLocation::ListAt::Trusted:
        now = {Judged::What::File, walk.id(), std::nullopt};
        break;
    case SettingsLocation::ListAt::Free:
        now = {Judged::What::NoFile, {}, std::nullopt};
        break;
    case SettingsLocation::ListAt::Refused:
        throw Error(UntrustedListMessage(Path(), text_));
    case SettingsLocation::ListAt::Other:
        throw Error(NotAFileMessage(Path(), text_));
    default:
        throw Error(WriteRefusedMessage(Path(), text_));
    }
    WholeFile::Options options;
    options.calls = calls_;
    if (judged != nullptr) {
        // The file has appeared, vanished or been replaced by another since it was read. For "no
        // file" both ids are the default one and match.
        if (judged->what != now.what || judged->id != now.id) {
            throw Error(WriteRefusedMessage(Path(), text_));
        }
        if (now.what == Judged::What::File) {
            // Edited in place since it was read, it would lose the edit.
            if (!judged->version) {
                // Without a known version an edit could not be noticed, so the write is refused.
                throw Error(WriteRefusedMessage(Path(), text_));
            }
            options.expect = judged->version;
        }
    }
    // Finished or undone, whatever signal comes meanwhile.
    const WholeFile::HeldSignals held;
    if (now.what == Judged::What::File) {
        if (!Recover(walk)) {
            throw Error(WriteRefusedMessage(Path(), text_));
        }
        // Handed over as a function, so the walk, and any folder it makes, happens only if the
        // rewrite asks for a record. The id is captured by value.
        options.record = [this, id = walk.id()] { return RecordWalk(id, true); };
    }
    std::vector<ProfileFile::Change> changes;
    changes.reserve(list.size() + 1);
    // Coming first, the count section is added ahead of the items in a new file, which lets
    // ReadCount stop early.
    changes.push_back(
        {std::string(kCountSection), std::string(kCountKey), std::to_string(list.size())});
    // File keys beyond a shorter new list are not removed. Storing two entries over five leaves
    // File2 to File4 in place, and the count of 2 hides them from ReadRuns.
    for (std::size_t i = 0; i < list.size(); ++i) {
        changes.push_back({std::string(kItemSection), FileKey(i), list[i]});
    }
    const bool utf8Host = text_.Charset() == "UTF-8";
    const WholeFile::Outcome outcome = WholeFile::Rewrite(
        walk,
        [&](const WholeFile::ReadAt& old, const WholeFile::Append& out) {
            // Taken from the old contents, so a UTF-16 file stays UTF-16; a new or empty file is
            // written as plain bytes.
            const ProfileText::Encoding encoding = ProfileText::Detect(old);
            if (encoding != ProfileText::Encoding::Bytes && !utf8Host) {
                return WholeFile::Made::Failed;
            }
            ProfileText::Encoder encoder(out, encoding);
            const WholeFile::Made made = ProfileFile::Rewrite(
                ProfileText::Decoded(old, encoding),
                [&encoder](std::string_view bytes) { return encoder.Add(bytes); }, changes);
            // Flush matters only when something was written: a character left incomplete at the
            // end would be missing from the new file, so the rewrite fails instead.
            return made == WholeFile::Made::Written && !encoder.Flush() ? WholeFile::Made::Failed
                                                                        : made;
        },
        options);
    // Describes the file as it now stands, so a caller can pass it to the next WriteIni without
    // reading again.
    const Judged stored{Judged::What::File, outcome.id, outcome.version};
    using Status = WholeFile::Outcome::Status;
    switch (outcome.status) {
    case Status::Written:
    case Status::Same:
        return stored;
    // The new list is in place here and for OldKept, so the exception carries stored along with
    // the message.
    case Status::NotDurable:
        throw StoredWithError(NotDurableMessage(Path(), text_), stored);
    case Status::OldKept:
        throw StoredWithError(
            OldKeptMessage(Path(), FolderOf(walk.path()) + "/" + outcome.kept, text_), stored);
    // Neither outcome counts as stored; both end in the common refusal below.
    case Status::Refused:
    case Status::Changed:
        break;
    }
    throw Error(WriteRefusedMessage(Path(), text_));
}

} // namespace zolt
