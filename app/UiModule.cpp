#include "app/UiModule.hpp"

#include "launchlist/trust/PathTrust.hpp"

namespace zolt {

UiModule::Choice UiModule::Choose(std::string_view programFolder, const ModuleFacts& system) {
    if (!programFolder.starts_with('/')) {
        return {};
    }
    const PathTrust trust(system.user);
    // A sticky folder open to all, like /tmp, is refused too: others cannot
    // change the program's files there, but can add the toolkit's.
    const std::optional<PathTrust::Walk> inFolder =
        trust.IntoFolder(system.pathFacts(std::string(programFolder)));
    if (!inFolder || inFolder->OthersMayAdd()) {
        return {Choice::Kind::OpenFolder, std::string(programFolder)};
    }
    // A real folder has no "." or ".." parts and no doubled or trailing "/",
    // but for the root itself.
    std::string folder(programFolder);
    if (folder == "/") {
        folder.clear();
    }
    const std::string prefix = folder.substr(0, folder.rfind('/'));
    for (const std::string& candidate :
         {folder + "/" + std::string(kFileName),
          prefix + "/" + std::string(kInstalledFolder) + "/" + std::string(kFileName)}) {
        if (system.isFile(candidate)) {
            return {trust.TrustsFile(system.pathFacts(candidate)) ? Choice::Kind::Found
                                                                  : Choice::Kind::Untrusted,
                    candidate};
        }
    }
    return {};
}

} // namespace zolt
