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
std::optional<std::string> AbsoluteFolder(std::optional<std::string> value) {
    if (!value || !value->starts_with('/')) {
        return std::nullopt;
    }
    while (value->ends_with('/')) {
        value->pop_back();
    }
    return value;
}

// Whether anything is at path itself, a link not followed (a dangling link is
// something), however the way to it was made; when unsure, that something is.
bool NameTaken(const Walker& walker, const std::string& path) {
    FollowAll follow;
    const Arrival walk = walker.Look(path, follow);
    return walk.end() != Arrival::End::Missing || walk.fromLink();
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
                                                const Arrival& walk) {
    switch (walk.end()) {
    case Arrival::End::Reached:
        if (judge.Holds(walk)) {
            return ListAt::Trusted;
        }
        // Anything else the user or root put there is theirs to mind.
        return walk.facts().kind != FileKind::Regular &&
                       judge.In(walk.note()).Holds(walk.facts().ownership)
                   ? ListAt::Other
                   : ListAt::Refused;
    case Arrival::End::Missing:
        if (walk.fromLink()) {
            return ListAt::Other; // a link's target is never made
        }
        if (!walk.last()) {
            return ListAt::MissingWay;
        }
        return judge.In(walk.note()).Closed() ? ListAt::Free : ListAt::Open;
    case Arrival::End::Refused:
        return ListAt::Refused;
    case Arrival::End::Blocked:
        break;
    }
    return ListAt::Unknown;
}

namespace {

// The folder for the records of rewrites in place, when the variables name one.
std::string RecordsFolder(const SettingsFacts& facts) {
    std::optional<std::string> stateHome = AbsoluteFolder(facts.stateHome);
    if (!stateHome) {
        if (auto home = AbsoluteFolder(facts.home)) {
            stateHome = *home + "/.local/state";
        }
    }
    return stateHome ? *stateHome + "/" + std::string(kFolderName) : std::string();
}

SettingsLocation::Chosen ChooseWithoutRecords(std::string_view programPath, const TextRules& rules,
                                              const SettingsFacts& facts, const Walker& walker);

} // namespace

SettingsLocation::Chosen SettingsLocation::Choose(std::string_view programPath,
                                                  const TextRules& rules,
                                                  const SettingsFacts& facts,
                                                  const Walker& walker) {
    Chosen chosen = ChooseWithoutRecords(programPath, rules, facts, walker);
    if (chosen.location.kind == Kind::BesideProgram || chosen.location.kind == Kind::UserConfig) {
        chosen.location.records = RecordsFolder(facts);
    }
    return chosen;
}

namespace {

SettingsLocation::Chosen ChooseWithoutRecords(std::string_view programPath, const TextRules& rules,
                                              const SettingsFacts& facts, const Walker& walker) {
    using Kind = SettingsLocation::Kind;
    using ListAt = SettingsLocation::ListAt;
    const std::string_view fileName = programPath.substr(FileNameStart(programPath, rules));
    const std::string iniName =
        SettingsLocation::IniFileName(fileName.empty() ? kProgramName : fileName, rules);
    if (!programPath.starts_with('/')) {
        return {{Kind::Unusable, iniName, {}}, std::nullopt};
    }

    std::string beside = SettingsLocation::IniFileName(programPath, rules);
    const PathTrust trust(facts.user);
    PathTrust::Judge judge(trust);
    // The walk that judges a place opens the list there too: a start reads
    // it from that walk.
    Arrival besideWalk = walker.Walk(beside, judge, {.read = true, .create = true});
    switch (SettingsLocation::Look(judge, besideWalk)) {
    case ListAt::Trusted:
    case ListAt::Other:
        return {{Kind::BesideProgram, std::move(beside), {}}, std::move(besideWalk)};
    case ListAt::Free:
        if (besideWalk.mayCreate()) {
            return {{Kind::BesideProgram, std::move(beside), {}}, std::move(besideWalk)};
        }
        break;
    case ListAt::Open:
        break;
    case ListAt::MissingWay:
    case ListAt::Refused:
    case ListAt::Unknown:
        // A list there, behind a way others could change, is not used; with
        // none, such a folder is as good as a read-only one.
        if (NameTaken(walker, beside)) {
            return {{Kind::Untrusted, std::move(beside), {}}, std::nullopt};
        }
        break;
    }

    std::optional<std::string> configHome = AbsoluteFolder(facts.configHome);
    if (!configHome) {
        if (auto home = AbsoluteFolder(facts.home)) {
            configHome = *home + "/.config";
        }
    }
    if (!configHome) {
        return {{Kind::Unusable, "~/.config/" + std::string(kFolderName) + "/" + iniName, {}},
                std::nullopt};
    }
    std::string folder = *configHome + "/" + std::string(kFolderName);
    std::string path = folder + "/" + iniName;
    Arrival configWalk = walker.Read(path, judge);
    switch (SettingsLocation::Look(judge, configWalk)) {
    case ListAt::Trusted:
    case ListAt::Other:
    case ListAt::Free:
    case ListAt::MissingWay:
        return {{Kind::UserConfig, std::move(path), std::move(folder)}, std::move(configWalk)};
    case ListAt::Open:
    case ListAt::Refused:
    case ListAt::Unknown:
        break;
    }
    return {{Kind::Untrusted, std::move(path), {}}, std::nullopt};
}

} // namespace

} // namespace zolt
