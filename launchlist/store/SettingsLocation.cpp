#include "launchlist/store/SettingsLocation.hpp"

#include "launchlist/store/EntryRules.hpp"
#include "launchlist/trust/PathTrust.hpp"

namespace zolt {

namespace {

constexpr std::string_view kFolderName = "zolt";
// Stands in for the file name of a program whose path is unknown.
constexpr std::string_view kProgramName = "zolt";

// Where the last separator of path ends (0 for none).
std::size_t FileNameStart(std::string_view path, const TextRules& rules) {
    std::size_t start = 0;
    rules.ForEachSeparator(path, [&](std::size_t i) { start = i + 1; });
    return start;
}

// An absolute folder named by a variable, without trailing slashes ("" for "/").
std::optional<std::string> AbsoluteFolder(const SettingsFacts& system, const char* name) {
    std::optional<std::string> value = system.environment(name);
    if (!value || !value->starts_with('/')) {
        return std::nullopt;
    }
    while (value->ends_with('/')) {
        value->pop_back();
    }
    return value;
}

// Whether a list found at path must not be used: a regular file (links
// followed) that trust does not accept, or one whose way cannot be read.
// Anything else there (a folder, a fifo) reads as nothing and refuses writes.
bool RefusesList(const SettingsFacts& system, const PathTrust& trust, const std::string& path) {
    const PathFacts facts = system.pathFacts(path);
    const StepFacts* final = facts.Final();
    return final == nullptr || (final->kind == FileKind::Regular && !trust.TrustsFile(facts));
}

} // namespace

std::string SettingsLocation::IniFileName(std::string_view executablePath, const TextRules& rules) {
    std::size_t lastSeparator = std::string_view::npos;
    rules.ForEachSeparator(executablePath, [&](std::size_t i) { lastSeparator = i; });
    const std::size_t dot = executablePath.rfind('.');
    const bool hasExtension = dot != std::string_view::npos &&
                              (lastSeparator == std::string_view::npos || dot > lastSeparator);
    std::string path(hasExtension ? executablePath.substr(0, dot) : executablePath);
    path += ".INI";
    return rules.CutsOwnPaths() ? CutTo255(path) : path;
}

SettingsLocation SettingsLocation::Choose(std::string_view programPath, const TextRules& rules,
                                          const SettingsFacts& system) {
    const std::string_view fileName = programPath.substr(FileNameStart(programPath, rules));
    const std::string iniName = IniFileName(fileName.empty() ? kProgramName : fileName, rules);
    if (!programPath.starts_with('/')) {
        return {Kind::Unusable, iniName, {}};
    }

    std::string beside = IniFileName(programPath, rules);
    const std::size_t nameStart = FileNameStart(beside, rules);
    const std::string besideFolder = nameStart <= 1 ? "/" : beside.substr(0, nameStart - 1);
    const PathTrust trust(system.user);
    if (system.exists(beside)) {
        const Kind kind =
            RefusesList(system, trust, beside) ? Kind::Untrusted : Kind::BesideProgram;
        return {kind, std::move(beside), {}};
    }
    if (system.acceptsNewFiles(besideFolder) &&
        trust.IntoFolder(system.pathFacts(besideFolder)).has_value()) {
        return {Kind::BesideProgram, std::move(beside), {}};
    }

    std::optional<std::string> configHome = AbsoluteFolder(system, "XDG_CONFIG_HOME");
    if (!configHome) {
        if (auto home = AbsoluteFolder(system, "HOME")) {
            configHome = *home + "/.config";
        }
    }
    if (!configHome) {
        return {Kind::Unusable, "~/.config/" + std::string(kFolderName) + "/" + iniName, {}};
    }
    std::string folder = *configHome + "/" + std::string(kFolderName);
    std::string path = folder + "/" + iniName;
    if (system.exists(path) && RefusesList(system, trust, path)) {
        return {Kind::Untrusted, std::move(path), {}};
    }
    return {Kind::UserConfig, std::move(path), std::move(folder)};
}

} // namespace zolt
