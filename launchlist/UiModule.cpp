#include "launchlist/UiModule.hpp"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace zolt {

UiModule::Host UiModule::Host::System() {
    return Host{
        [](const std::string& path) -> std::optional<std::string> {
            const std::unique_ptr<char, decltype(&std::free)> real(
                ::realpath(path.c_str(), nullptr), &std::free);
            return real ? std::optional<std::string>(real.get()) : std::nullopt;
        },
        [](const std::string& path) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        },
    };
}

std::optional<std::string> UiModule::Choose(std::string_view programPath, const Host& host) {
    if (!programPath.starts_with('/')) {
        return std::nullopt;
    }
    const std::optional<std::string> real = host.realPath(std::string(programPath));
    if (!real || !real->starts_with('/')) {
        return std::nullopt;
    }
    // A real path has no "." or ".." parts and no doubled or trailing "/".
    const std::string folder = real->substr(0, real->rfind('/'));
    const std::string prefix = folder.substr(0, folder.rfind('/'));
    for (const std::string& candidate :
         {folder + "/" + std::string(kFileName),
          prefix + "/" + std::string(kInstalledFolder) + "/" + std::string(kFileName)}) {
        if (host.isFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace zolt
