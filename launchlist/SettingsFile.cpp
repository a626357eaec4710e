/*
 * Translates the launch list to and from INI keys, leaving the file handling to ProfileFile. A
 * reader calls ReadCount first and passes the result to ReadIni, which loads the file again, so
 * the two can see different content if it changes in between. WriteIni goes the other way and
 * hands over the count and all entries as one set of changes. The only state kept is the path.
 */
#include "SettingsFile.hpp"

#include "AsciiCase.hpp"
#include "Error.hpp"
#include "ProfileFile.hpp"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace zolt {

namespace {

constexpr std::string_view kCountSection = "ItemCount";
constexpr std::string_view kCountKey = "Count";
constexpr std::string_view kItemSection = "Item";

// A line break would end the value early and a NUL ends it on reading: either
// way the entry would read back shorter.
bool BreaksAValue(std::string_view entry) {
    // The length 3 is needed: built from the pointer alone, the view would end at the NUL and not
    // search for it.
    return entry.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string FileKey(std::size_t i) {
    return "File" + std::to_string(i);
}

// i for a key name that a lookup of FileKey(i) would match ("file12", not "File012").
std::optional<std::size_t> FileKeyIndex(std::string_view name) {
    // Five characters are the prefix "File" and at least one digit.
    if (name.size() < 5 || !AsciiEqualIgnoringCase(name.substr(0, 4), "File")) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(4);
    // A lone "0" must pass, since File0 is the first entry.
    if (digits.size() > 1 && digits.front() == '0') {
        return std::nullopt;
    }
    std::size_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Turns away trailing text, as in "File1x", and numbers too large for size_t.
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

bool SettingsFile::Storable(std::string_view entry) {
    // The blanks the profile reader trims around a value.
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // The empty test comes first because front() and back() need at least one character.
    return !BreaksAValue(entry) &&
           (entry.empty() || (!blank(entry.front()) && !blank(entry.back())));
}

std::string SettingsFile::IniFileName(std::string_view executablePath, const TextRules& rules) {
    std::size_t lastSeparator = std::string_view::npos;
    rules.ForEachSeparator(executablePath, [&](std::size_t i) { lastSeparator = i; });
    const std::size_t dot = executablePath.rfind('.');
    // A dot inside a folder name is no extension: /opt/v1.2/app becomes /opt/v1.2/app.INI, not
    // /opt/v1.INI.
    const bool hasExtension = dot != std::string_view::npos &&
                              (lastSeparator == std::string_view::npos || dot > lastSeparator);
    std::string path(hasExtension ? executablePath.substr(0, dot) : executablePath);
    path += ".INI";
    // The cut comes after the extension is added, so a very long path can lose some or all of
    // ".INI".
    return CutTo255(path);
}

std::int32_t SettingsFile::ParseCount(std::string_view text) {
    int base = 10;
    // A bare "0x" fails the length test and falls to the decimal branch, where the "x" makes it 0.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    } else if (text.starts_with('$')) {
        text.remove_prefix(1);
        base = 16;
    }
    if (text.empty()) {
        return 0;
    }
    if (base == 16) {
        // from_chars would take a sign here; hexadecimal has none.
        if (text.front() == '-' || text.front() == '+') {
            return 0;
        }
        // Parsed unsigned so that all 32 bits fit: "$FFFFFFFF" is read as 4294967295 and returned
        // as -1, while a ninth significant digit overflows and gives 0.
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (ec != std::errc{} || end != text.data() + text.size()) {
            return 0;
        }
        return static_cast<std::int32_t>(value);
    }
    // from_chars accepts a minus but no plus, so the plus is removed here. A second sign is then
    // refused, or "+-5" would be read as -5.
    if (text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-' || text.front() == '+') {
            return 0;
        }
    }
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return 0;
    }
    return value;
}

std::int32_t SettingsFile::ReadCount() const {
    const auto value = ProfileFile::Load(path_).Get(kCountSection, kCountKey);
    return value ? ParseCount(*value) : 0;
}

std::vector<std::string> SettingsFile::ReadIni(std::int32_t count) const {
    std::vector<std::string> entries;
    if (count <= 0) {
        return entries;
    }
    const ProfileFile file = ProfileFile::Load(path_);
    // One walk over the section instead of a lookup per key; the first key of
    // a name counts, as it would for a lookup.
    const auto size = static_cast<std::size_t>(std::min(count, kMaxEntries));
    // Holds views, not copies, so the loaded file must stay alive until the loop below has copied
    // them.
    std::vector<std::optional<std::string_view>> found;
    for (const ProfileFile::Key& key : file.Keys(kItemSection)) {
        const auto index = FileKeyIndex(key.name);
        if (!index || *index >= size) {
            continue;
        }
        // Grows only to the highest index present, so a large count over few keys costs little
        // here.
        if (*index >= found.size()) {
            found.resize(*index + 1);
        }
        if (!found[*index]) {
            found[*index] = key.value;
        }
    }
    entries.reserve(size);
    // With a count of 3, File0=a and File2=c, the result is a, a, c.
    for (std::size_t i = 0; i < size; ++i) {
        if (i < found.size() && found[i]) {
            entries.push_back(CutTo255(*found[i]));
        } else {
            // A missing key repeats the entry before it.
            entries.push_back(i == 0 ? std::string{} : entries.back());
        }
    }
    return entries;
}

void SettingsFile::WriteIni(const std::vector<std::string>& list) const {
    // The whole list is checked before anything is written, so one bad entry leaves the file
    // untouched.
    for (const std::string& entry : list) {
        if (BreaksAValue(entry)) {
            throw Error(WriteRefusedMessage(path_));
        }
    }
    std::vector<ProfileFile::Change> changes;
    changes.reserve(list.size() + 1);
    // An empty list stores Count=0, which Startup::Create takes as a first run and answers with a
    // new discovery.
    changes.push_back(
        {std::string(kCountSection), std::string(kCountKey), std::to_string(list.size())});
    for (std::size_t i = 0; i < list.size(); ++i) {
        changes.push_back({std::string(kItemSection), FileKey(i), list[i]});
    }
    if (!ProfileFile::Write(path_, changes)) {
        throw Error(WriteRefusedMessage(path_));
    }
}

} // namespace zolt
