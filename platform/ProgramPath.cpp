#include "platform/ProgramPath.hpp"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace zolt {

namespace {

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

bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::optional<std::string>
ProgramPath::FromArgv0(std::string_view argv0, std::string_view currentFolder,
                       std::optional<std::string_view> pathVariable,
                       const std::function<bool(const std::string&)>& executable) {
    if (argv0.empty()) {
        return std::nullopt;
    }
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
    std::string_view rest = *pathVariable;
    for (;;) {
        const auto colon = rest.find(':');
        const std::string_view folder = rest.substr(0, colon);
        auto path =
            Join(currentFolder, folder.empty() ? std::string(argv0)
                                               : std::string(folder).append("/").append(argv0));
        if (path && executable(*path)) {
            return path;
        }
        if (colon == std::string_view::npos) {
            return std::nullopt;
        }
        rest.remove_prefix(colon + 1);
    }
}

std::string ProgramPath::OfThisProcess(const char* argv0) {
    std::error_code error;
    std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    if (!error && !path.empty()) {
        return path;
    }
    std::string currentFolder = std::filesystem::current_path(error).string();
    if (error) {
        currentFolder.clear();
    }
    const char* pathVariable = std::getenv("PATH"); // NOLINT(concurrency-mt-unsafe)
    return FromArgv0(argv0 == nullptr ? "" : argv0, currentFolder,
                     pathVariable == nullptr ? std::nullopt
                                             : std::optional<std::string_view>(pathVariable),
                     IsExecutableFile)
        .value_or(std::string{});
}

} // namespace zolt
