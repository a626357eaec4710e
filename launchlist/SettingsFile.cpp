#include "SettingsFile.hpp"

#include "Error.hpp"
#include "ProfileFile.hpp"

#include <charconv>
#include <limits>

namespace zolt {

namespace {

constexpr std::string_view kCountSection = "ItemCount";
constexpr std::string_view kCountKey = "Count";
constexpr std::string_view kItemSection = "Item";

std::string FileKey(std::size_t i) { return "File" + std::to_string(i); }

} // namespace

std::string SettingsFile::IniFileName(std::string_view executablePath, const TextRules& rules) {
    std::size_t lastSeparator = std::string_view::npos;
    rules.ForEachSeparator(executablePath, [&](std::size_t i) { lastSeparator = i; });
    const std::size_t dot = executablePath.rfind('.');
    const bool hasExtension =
        dot != std::string_view::npos && (lastSeparator == std::string_view::npos || dot > lastSeparator);
    std::string path(hasExtension ? executablePath.substr(0, dot) : executablePath);
    path += ".INI";
    return CutTo255(path);
}

std::int32_t SettingsFile::ParseCount(std::string_view text) {
    int base = 10;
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
        std::uint32_t value = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (ec != std::errc{} || end != text.data() + text.size()) {
            return 0;
        }
        return static_cast<std::int32_t>(value);
    }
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
    std::string previous;
    for (std::int32_t i = 0; i < count; ++i) {
        const auto value = file.Get(kItemSection, FileKey(static_cast<std::size_t>(i)));
        std::string entry = value ? CutTo255(*value) : previous;
        previous = entry;
        entries.push_back(std::move(entry));
    }
    return entries;
}

void SettingsFile::WriteIni(const std::vector<std::string>& list) const {
    std::vector<ProfileFile::Change> changes;
    changes.reserve(list.size() + 1);
    changes.push_back({std::string(kCountSection), std::string(kCountKey), std::to_string(list.size())});
    for (std::size_t i = 0; i < list.size(); ++i) {
        changes.push_back({std::string(kItemSection), FileKey(i), list[i]});
    }
    if (!ProfileFile::Write(path_, changes)) {
        throw Error(WriteRefusedMessage(path_));
    }
}

std::string WriteRefusedMessage(const std::string& path) { return path + " に書き込めません"; }

} // namespace zolt
