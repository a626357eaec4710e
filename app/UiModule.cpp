#include "app/UiModule.hpp"

#include "launchlist/trust/PathTrust.hpp"

namespace zolt {

UiModule::Choice UiModule::Choose(std::string_view programFolder, const Walker& walker,
                                  const UserFacts& user) {
    if (!programFolder.starts_with('/')) {
        return {};
    }
    const PathTrust trust(user);
    PathTrust::Judge judge(trust);
    // A sticky folder open to all, like /tmp, is refused too: others cannot
    // change the program's files there, but can add the toolkit's.
    const Arrival folderWalk = walker.List(programFolder, judge);
    if (!judge.Entered(folderWalk) || judge.In(folderWalk.note()).OthersMayAdd()) {
        return {Choice::Kind::OpenFolder, std::string(programFolder), std::nullopt};
    }
    // A real folder has no "." or ".." parts and no doubled or trailing "/",
    // but for the root itself.
    std::string folder(programFolder);
    if (folder == "/") {
        folder.clear();
    }
    const std::string prefix = folder.substr(0, folder.rfind('/'));
    FollowAll follow;
    for (const std::string& candidate :
         {folder + "/" + std::string(kFileName),
          prefix + "/" + std::string(kInstalledFolder) + "/" + std::string(kFileName)}) {
        Arrival walk = walker.Read(candidate, judge);
        if (judge.Holds(walk)) {
            return {Choice::Kind::Found, candidate, std::move(walk)};
        }
        // Whatever kept the rule from trusting it, a file there is refused.
        const bool file =
            walk.end() == Arrival::End::Reached
                ? walk.facts().kind == FileKind::Regular
                : walk.end() == Arrival::End::Refused &&
                      walker.Look(candidate, follow).facts().kind == FileKind::Regular;
        if (file) {
            return {Choice::Kind::Untrusted, candidate, std::nullopt};
        }
    }
    return {};
}

} // namespace zolt
