/*
 * Picks the window module by resolving the program's real path and testing two places in order.
 * Choose reaches the system only through the Host functions, so other answers can be supplied in
 * place of System().
 */
#include "launchlist/UiModule.hpp"

#include "launchlist/PathTrust.hpp"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace zolt {

UiModule::Host UiModule::Host::System() {
    return Host{
        [](const std::string& path) -> std::optional<std::string> {
            // Given a null buffer, realpath allocates the result with malloc, hence free as the
            // deleter.
            const std::unique_ptr<char, decltype(&std::free)> real(
                ::realpath(path.c_str(), nullptr), &std::free);
            return real ? std::optional<std::string>(real.get()) : std::nullopt;
        },
        [](const std::string& path) {
            struct stat st {};
            return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        },
        [](const std::string& path) { return PathTrust::ForThisProcess().TrustsFile(path); },
    };
}

UiModule::Choice UiModule::Choose(std::string_view programPath, const Host& host) {
    if (!programPath.starts_with('/')) {
        return {};
    }
    const std::optional<std::string> real = host.realPath(std::string(programPath));
    if (!real || !real->starts_with('/')) {
        return {};
    }
    // A real path has no "." or ".." parts and no doubled or trailing "/".
    const std::string folder = real->substr(0, real->rfind('/'));
    // /usr/bin/zolt gives the folder /usr/bin and the prefix /usr. For a program directly in "/"
    // both are empty, and the candidates still start with "/".
    const std::string prefix = folder.substr(0, folder.rfind('/'));
    for (const std::string& candidate :
         {folder + "/" + std::string(kFileName),
          prefix + "/" + std::string(kInstalledFolder) + "/" + std::string(kFileName)}) {
        if (host.isFile(candidate)) {
            return {host.trusted(candidate) ? Choice::Kind::Found : Choice::Kind::Untrusted,
                    candidate};
        }
    }
    return {};
}

} // namespace zolt
