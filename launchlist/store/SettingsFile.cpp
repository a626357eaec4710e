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
    return entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string FileKey(std::size_t i) {
    return "File" + std::to_string(i);
}

// i for a key name that a lookup of FileKey(i) would match ("file12", not "File012").
std::optional<std::size_t> FileKeyIndex(std::string_view name) {
    if (name.size() < 5 || !AsciiEqualIgnoringCase(name.substr(0, 4), "File")) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(4);
    if (digits.size() > 1 && digits.front() == '0') {
        return std::nullopt;
    }
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

// Calls visit(i, value) for each key FileI of the first Item section of the
// list open at list (none: -1), in file order, until it returns Stop.
template <typename Visit> void ScanFileKeys(int list, Visit&& visit) {
    ProfileFile::Scan(WholeFile::ReaderOf(list), kItemSections,
                      [&](std::string_view, const ProfileFile::Key& key) {
                          const auto index = FileKeyIndex(key.name);
                          return index ? visit(*index, key.value) : ProfileFile::ScanStep::Continue;
                      });
}

} // namespace

const std::string& SettingsFile::Path() const {
    static const std::string kNone;
    return location_.kind == SettingsLocation::Kind::BesideProgram ||
                   location_.kind == SettingsLocation::Kind::UserConfig
               ? location_.path
               : kNone;
}

bool SettingsFile::Storable(std::string_view entry) {
    // The blanks the profile reader trims around a value.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    return !BreaksAValue(entry) &&
           (entry.empty() || (!blank(entry.front()) && !blank(entry.back())));
}

std::optional<std::int32_t> SettingsFile::ParseCount(std::string_view text) {
    int base = 10;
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
        return static_cast<std::int32_t>(value);
    }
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
    if (Path().empty() || chosen.asked() != Path()) {
        return Open();
    }
    return ReadingOf(std::move(chosen));
}

SettingsFile::Reading SettingsFile::ReadingOf(Arrival walk) const {
    const PathTrust trust(user_);
    const PathTrust::Judge judge(trust);
    switch (SettingsLocation::Look(judge, walk)) {
    case SettingsLocation::ListAt::Trusted:
        // A list that is there but cannot be read is no missing list: read
        // as one, its count would make a first run whose search replaces it.
        if (!walk.entry().ok()) {
            throw Error(ReadRefusedMessage(Path(), text_));
        }
        {
            const Judged judged{Judged::What::File, walk.id()};
            return {*this, std::move(walk), judged};
        }
    case SettingsLocation::ListAt::Free:
    case SettingsLocation::ListAt::MissingWay:
        return {*this, std::nullopt, {Judged::What::NoFile, {}}};
    default:
        return {*this, std::nullopt, {}};
    }
}

std::int32_t SettingsFile::Reading::ReadCount() const {
    std::int32_t count = 0;
    std::optional<std::string> malformed;
    // Only the first Count of the first ItemCount section counts, so the read
    // ends there: a start does not pay for the entries below it.
    ProfileFile::Scan(WholeFile::ReaderOf(ListFd()), kCountSections,
                      [&](std::string_view, const ProfileFile::Key& key) {
                          if (!AsciiEqualIgnoringCase(key.name, kCountKey)) {
                              return ProfileFile::ScanStep::Continue;
                          }
                          if (!key.value.empty()) {
                              const std::optional<std::int32_t> parsed = ParseCount(key.value);
                              if (parsed) {
                                  count = *parsed;
                              } else {
                                  malformed.emplace(key.value);
                              }
                          }
                          return ProfileFile::ScanStep::Stop;
                      });
    if (malformed) {
        throw Error(MalformedCountMessage(file_->Path(), *malformed, file_->text_));
    }
    return count;
}

std::vector<SettingsFile::Run> SettingsFile::Reading::ReadRuns(std::int32_t count) const {
    std::vector<Run> runs;
    if (count <= 0) {
        return runs;
    }
    bool inOrder = true;
    ScanFileKeys(ListFd(), [&](std::size_t index, std::string_view value) {
        if (index < static_cast<std::size_t>(count)) {
            const auto first = static_cast<std::int32_t>(index);
            inOrder = inOrder && (runs.empty() || runs.back().first < first);
            runs.push_back({first, CutTo255(value)});
        }
        return ProfileFile::ScanStep::Continue;
    });
    if (!inOrder) {
        // Stable, so the first key of a name stays ahead of its repeats.
        std::stable_sort(runs.begin(), runs.end(),
                         [](const Run& a, const Run& b) { return a.first < b.first; });
        runs.erase(std::unique(runs.begin(), runs.end(),
                               [](const Run& a, const Run& b) { return a.first == b.first; }),
                   runs.end());
    }
    if (runs.empty() || runs.front().first != 0) {
        runs.insert(runs.begin(), Run{0, std::string{}});
    }
    return runs;
}

std::string SettingsFile::Reading::ReadEntry(std::int32_t index) const {
    std::string entry;
    if (index < 0) {
        return entry;
    }
    const auto wanted = static_cast<std::size_t>(index);
    std::optional<std::size_t> best;
    ScanFileKeys(ListFd(), [&](std::size_t found, std::string_view value) {
        // A repeat of the best key so far loses to the first of its name.
        if (found > wanted || (best && found <= *best)) {
            return ProfileFile::ScanStep::Continue;
        }
        best = found;
        entry = CutTo255(value);
        return found == wanted ? ProfileFile::ScanStep::Stop : ProfileFile::ScanStep::Continue;
    });
    return entry;
}

std::vector<std::string> SettingsFile::Reading::ReadIni(std::int32_t count) const {
    std::vector<std::string> entries;
    const std::vector<Run> runs = ReadRuns(count);
    entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t r = 0; r < runs.size(); ++r) {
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

SettingsFile::Judged SettingsFile::WriteIni(const std::vector<std::string>& list) const {
    return Write(list, nullptr);
}

SettingsFile::Judged SettingsFile::WriteIni(const std::vector<std::string>& list,
                                            const Judged& judged) const {
    return Write(list, &judged);
}

SettingsFile::Judged SettingsFile::Write(const std::vector<std::string>& list,
                                         const Judged* judged) const {
    RequireTrusted();
    const std::string& named = location_.path;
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
        now = {Judged::What::File, walk.id()};
        break;
    case SettingsLocation::ListAt::Free:
        now = {Judged::What::NoFile, {}};
        break;
    case SettingsLocation::ListAt::Refused:
        throw Error(UntrustedListMessage(Path(), text_));
    default:
        throw Error(WriteRefusedMessage(Path(), text_));
    }
    if (judged != nullptr && *judged != now) {
        throw Error(WriteRefusedMessage(Path(), text_));
    }
    std::vector<ProfileFile::Change> changes;
    changes.reserve(list.size() + 1);
    changes.push_back(
        {std::string(kCountSection), std::string(kCountKey), std::to_string(list.size())});
    for (std::size_t i = 0; i < list.size(); ++i) {
        changes.push_back({std::string(kItemSection), FileKey(i), list[i]});
    }
    const std::optional<FileId> written =
        WholeFile::Rewrite(walk, [&](const WholeFile::ReadAt& old, const WholeFile::Append& out) {
            return ProfileFile::Rewrite(old, out, changes);
        });
    if (!written) {
        throw Error(WriteRefusedMessage(Path(), text_));
    }
    return {Judged::What::File, *written};
}

} // namespace zolt
