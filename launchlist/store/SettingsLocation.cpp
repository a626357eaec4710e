/*
 * Settles which single path a program's list belongs at, without reading or creating the list
 * itself. Choose derives an .INI name from the program's path and has system.walk go down a
 * candidate path under a PathTrust::Judge. Look turns the way that walk ended into a ListAt, which
 * Choose maps to a Kind or takes as the cue to try the configuration folder.
 */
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
    // Overwritten at each separator, so the last one wins. With "/" as separator, "/opt/tool"
    // gives 5, and "/opt/" also gives 5, its length, which leaves an empty file name.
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
    // Callers append "/" and a name, so "/home/" must become "/home". For "/" the loop stops at
    // the empty string, and "/.config" still comes out right.
    while (value->ends_with('/')) {
        value->pop_back();
    }
    return value;
}

// What is at path, judged by trust.
SettingsLocation::ListAt LookAt(const SettingsFacts& system, const PathTrust& trust,
                                const std::string& path) {
    // The note in a walk is the judge's own encoding of the folder reached, so the judge that
    // guided the walk also interprets it in Look.
    PathTrust::Judge judge(trust);
    return SettingsLocation::Look(judge, system.walk(path, judge, PathWalk::Making::None));
}

} // namespace

std::string SettingsLocation::IniFileName(std::string_view executablePath, const TextRules& rules) {
    std::size_t lastSeparator = std::string_view::npos;
    rules.ForEachSeparator(executablePath, [&](std::size_t i) { lastSeparator = i; });
    const std::size_t dot = executablePath.rfind('.');
    // A dot in a folder name is no extension: "/opt/v1.2/tool" becomes "/opt/v1.2/tool.INI", while
    // "/opt/tool.exe" becomes "/opt/tool.INI".
    const bool hasExtension = dot != std::string_view::npos &&
                              (lastSeparator == std::string_view::npos || dot > lastSeparator);
    std::string path(hasExtension ? executablePath.substr(0, dot) : executablePath);
    path += ".INI";
    return rules.CutsOwnPaths() ? CutTo255(path) : path;
}

SettingsLocation::ListAt SettingsLocation::Look(const PathTrust::Judge& judge,
                                                const PathWalk& walk) {
    switch (walk.end) {
    case PathWalk::End::Reached:
        if (judge.Holds(walk)) {
            return ListAt::Trusted;
        }
        // Anything else the user or root put there is theirs to mind.
        return walk.facts.kind != FileKind::Regular &&
                       judge.In(walk.note).Holds(walk.facts.ownership)
                   ? ListAt::Other
                   : ListAt::Refused;
    case PathWalk::End::Missing:
        if (walk.fromLink) {
            return ListAt::Other; // a link's target is never made
        }
        if (!walk.last) {
            return ListAt::MissingWay;
        }
        // Here only the list itself is missing and its folder is there, so what matters is whether
        // others can add names to that folder.
        return judge.In(walk.note).Closed() ? ListAt::Free : ListAt::Open;
    case PathWalk::End::Refused:
        return ListAt::Refused;
    case PathWalk::End::Blocked:
        break;
    }
    return ListAt::Unknown;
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
    // A nameStart of 1 means the file lies directly in "/", where dropping the separator would
    // leave nothing. For "/opt/tool.INI" it is 5, which gives "/opt".
    const std::string besideFolder = nameStart <= 1 ? "/" : beside.substr(0, nameStart - 1);
    // One trust serves both places: it keeps the private group once found, so the account facts
    // are asked for at most once.
    const PathTrust trust(system.user);
    switch (LookAt(system, trust, beside)) {
    case ListAt::Trusted:
    case ListAt::Other:
        return {Kind::BesideProgram, std::move(beside), {}};
    case ListAt::Free:
        // Free only says that nobody but the user and root can add names. In a folder only root
        // may write, the user still cannot, and the configuration folder is tried instead.
        if (system.acceptsNewFiles(besideFolder)) {
            return {Kind::BesideProgram, std::move(beside), {}};
        }
        break;
    case ListAt::Open:
        break;
    case ListAt::MissingWay:
    case ListAt::Refused:
    case ListAt::Unknown:
        // A list there, behind a way others could change, is not used; with
        // none, such a folder is as good as a read-only one.
        if (system.exists(beside)) {
            return {Kind::Untrusted, std::move(beside), {}};
        }
        break;
    }

    // An unset or relative value gives nullopt, but "/" gives an engaged optional holding "", so
    // it counts as set and leads to "/zolt/".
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
    // No further place follows, so the cases sort differently from those above. MissingWay is
    // accepted because folderToCreate tells the writer what to make, and Open ends as Untrusted
    // instead of moving on.
    switch (LookAt(system, trust, path)) {
    case ListAt::Trusted:
    case ListAt::Other:
    case ListAt::Free:
    case ListAt::MissingWay:
        return {Kind::UserConfig, std::move(path), std::move(folder)};
    case ListAt::Open:
    case ListAt::Refused:
    case ListAt::Unknown:
        break;
    }
    return {Kind::Untrusted, std::move(path), {}};
}

} // namespace zolt
