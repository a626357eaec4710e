#include "platform/ProgramPath.hpp"

#include "platform/Environment.hpp"
#include "platform/PathSearch.hpp"

#include <climits>
#include <unistd.h>
#include <vector>

namespace zolt {

namespace {

// An absolute name ignores folder; a relative one needs an absolute folder: "/opt/a" and "bin/x"
// give "/opt/a/bin/x". Dots and links stay unresolved.
std::optional<std::string> Join(std::string_view folder, std::string_view name) {
    if (name.starts_with('/')) {
        return std::string(name);
    }
    if (!folder.starts_with('/')) {
        return std::nullopt;
    }
    std::string path(folder);
    if (!path.ends_with('/')) {
        path += '/';
    }
    path += name;
    return path;
}

// The program file a walk reached, as a location.
std::optional<ProgramPath::Location> Reached(const Arrival& walk) {
    if (walk.end() != Arrival::End::Reached || walk.facts().kind != FileKind::Regular) {
        return std::nullopt;
    }
    const std::string& path = walk.path();
    const std::size_t slash = path.rfind('/');
    return ProgramPath::Location{path, slash == 0 ? "/" : path.substr(0, slash)};
}

std::string CurrentFolder() {
    std::vector<char> buffer(PATH_MAX);
    return ::getcwd(buffer.data(), buffer.size()) != nullptr ? std::string(buffer.data())
                                                             : std::string();
}

} // namespace

std::optional<std::string>
ProgramPath::FromArgv0(std::string_view argv0, std::string_view currentFolder,
                       std::optional<std::string_view> pathVariable,
                       const std::function<bool(const std::string&)>& executable) {
    if (argv0.empty()) {
        return std::nullopt;
    }
    // A slash anywhere rules out PATH, so a "bin/x" that fails the check is not searched for.
    if (argv0.find('/') != std::string_view::npos) {
        auto path = Join(currentFolder, argv0);
        if (path && executable(*path)) {
            return path;
        }
        return std::nullopt;
    }
    if (!pathVariable) {
        return std::nullopt;
    }
    return PathSearch::Find(argv0, *pathVariable, executable);
}

ProgramPath::Location ProgramPath::OfThisProcess(const char* argv0, const Walker& walker) {
    FollowAll follow;
    if (auto found = Reached(walker.Look("/proc/self/exe", follow))) {
        return *found;
    }
    const std::optional<std::string> pathVariable = Environment::Variable("PATH");
    const std::optional<std::string> path =
        FromArgv0(argv0 == nullptr ? "" : argv0, CurrentFolder(),
                  pathVariable ? std::optional<std::string_view>(*pathVariable) : std::nullopt,
                  [&](const std::string& candidate) {
                      const Arrival walk = walker.Walk(candidate, follow, {.execute = true});
                      return walk.end() == Arrival::End::Reached && walk.mayExecute();
                  });
    if (!path) {
        return {};
    }
    return Reached(walker.Look(*path, follow)).value_or(Location{});
}

} // namespace zolt
