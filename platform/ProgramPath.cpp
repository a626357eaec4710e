/*
 * Finds the path of the running program and the real folder a program lies in. The kernel's link
 * for the process is asked first; argv[0] is resolved only when that link gives nothing, against
 * the current folder if it holds a slash, else through PATH. Both lookups report failure as an
 * empty string.
 */
#include "platform/ProgramPath.hpp"

#include "platform/ExecutableFile.hpp"
#include "platform/PathSearch.hpp"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <system_error>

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

std::string ProgramPath::OfThisProcess(const char* argv0) {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (!error && !path.empty()) {
        return path;
    }
    std::string currentFolder = std::filesystem::current_path(error).string();
    // With an empty folder Join refuses relative names, but an absolute argv[0] or a PATH search
    // can still succeed.
    if (error) {
        currentFolder.clear();
    }
    const char* pathVariable = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
    return FromArgv0(argv0 == nullptr ? "" : argv0, currentFolder,
                     pathVariable == nullptr ? std::nullopt
                                             : std::optional<std::string_view>(pathVariable),
                     ExecutableFile::UserMayExecute)
        .value_or(std::string{});
}

std::string ProgramPath::RealFolderOf(const std::string& programPath) {
    if (!programPath.starts_with('/')) {
        return {};
    }
    // realpath follows every link and fails for a missing file; given nullptr it allocates the
    // result, which free must release.
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(programPath.c_str(), nullptr),
                                                           &std::free);
    if (!real || real.get()[0] != '/') {
        return {};
    }
    const std::string path(real.get());
    const std::size_t slash = path.rfind('/');
    // For "/x" the slash is at 0 and substr would return the empty failure value; "/opt/a/x" gives
    // "/opt/a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace zolt
