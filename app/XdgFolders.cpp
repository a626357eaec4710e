#include "app/XdgFolders.hpp"

#include "app/ProblemLine.hpp"
#include "launchlist/trust/PathTrust.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace zolt {

namespace {

// One folder to judge, and how the line names it.
struct Named {
    std::string folder;
    std::string named;
};

std::optional<std::string> Set(const std::optional<std::string>& value) {
    return value && !value->empty() ? value : std::nullopt;
}

// The folders one variable stands for: its value (split at ":" for a list),
// or its default.
void Add(std::vector<Named>& folders, const char* variable, const std::optional<std::string>& value,
         bool list, const std::optional<std::string>& fallback) {
    const std::optional<std::string> set = Set(value);
    if (!set) {
        if (fallback) {
            std::string_view rest = *fallback;
            for (;;) {
                const std::size_t colon = rest.find(':');
                folders.push_back(
                    {std::string(rest.substr(0, colon)),
                     Sanitized(rest.substr(0, colon)) + " (" + variable + " is not set)"});
                if (colon == std::string_view::npos) {
                    break;
                }
                rest.remove_prefix(colon + 1);
            }
        }
        return;
    }
    if (!list) {
        folders.push_back({*set, std::string(variable) + "=" + Sanitized(*set)});
        return;
    }
    std::string_view rest = *set;
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // An empty entry names no folder; readers pass it over.
        if (!entry.empty()) {
            folders.push_back(
                {std::string(entry), Sanitized(entry) + " in " + variable + "=" + Sanitized(*set)});
        }
        if (colon == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(colon + 1);
    }
}

// Whether nobody but the user and root may add files where the walk ended,
// or could have changed the way there.
bool Closed(const Arrival& walk, const PathTrust::Judge& judge) {
    switch (walk.end()) {
    case Arrival::End::Reached:
        return walk.entered() ? judge.In(walk.note()).Closed()
                              : judge.In(walk.note()).Holds(walk.facts().ownership);
    case Arrival::End::Missing:
        // Nobody else can make it where nobody else may add a name.
        return judge.In(walk.note()).Closed();
    case Arrival::End::Refused:
        return false;
    case Arrival::End::Blocked:
        // Where the user cannot go, nothing is read as the user.
        return true;
    }
    return false;
}

} // namespace

std::string XdgFolders::Problem(const XdgFacts& facts, const Walker& walker,
                                const UserFacts& user) {
    std::optional<std::string> home = Set(facts.home);
    if (home && !home->starts_with('/')) {
        home.reset();
    }
    const auto under = [&home](const char* rest) {
        return home ? std::optional<std::string>(*home + rest) : std::nullopt;
    };
    std::vector<Named> folders;
    Add(folders, "XDG_CONFIG_HOME", facts.configHome, false, under("/.config"));
    Add(folders, "XDG_CONFIG_DIRS", facts.configDirs, true, "/etc/xdg");
    Add(folders, "XDG_DATA_HOME", facts.dataHome, false, under("/.local/share"));
    Add(folders, "XDG_DATA_DIRS", facts.dataDirs, true, "/usr/local/share:/usr/share");
    Add(folders, "XDG_CACHE_HOME", facts.cacheHome, false, under("/.cache"));
    Add(folders, "XDG_STATE_HOME", facts.stateHome, false, under("/.local/state"));
    Add(folders, "XDG_RUNTIME_DIR", facts.runtimeDir, false, std::nullopt);

    const PathTrust trust(user);
    PathTrust::Judge judge(trust);
    for (const Named& named : folders) {
        if (!named.folder.starts_with('/')) {
            return "zolt: will not run with " + named.named +
                   ": not a full path, so its window toolkit and the programs it starts would "
                   "read it in whatever folder they run in";
        }
        if (!Closed(walker.List(named.folder, judge), judge)) {
            return "zolt: will not run with " + named.named +
                   ": users other than you and root may add files there, and its window "
                   "toolkit and the programs it starts would read them";
        }
    }
    return {};
}

} // namespace zolt
