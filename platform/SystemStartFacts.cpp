/*
 * Answers questions about the running system for planning a start. PATH, the applications folders
 * and the program's folder are fixed when the object is built, while the file checks, the current
 * folder and the user are asked for at each call. The one stored PATH goes to both the bare-name
 * search and the desktop entry search.
 */
#include "platform/SystemStartFacts.hpp"

#include "platform/Environment.hpp"
#include "platform/PathSearch.hpp"

#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace zolt {

SystemStartFacts::SystemStartFacts(std::optional<std::string> path,
                                   DesktopEntryFinder desktopEntries, std::string programFolder)
    : path_(std::move(path)), desktopEntries_(std::move(desktopEntries)),
      programFolder_(std::move(programFolder)) {}

std::unique_ptr<SystemStartFacts> SystemStartFacts::FromEnvironment(std::string programFolder) {
    const auto dataHome = Environment::Variable("XDG_DATA_HOME");
    const auto dataDirs = Environment::Variable("XDG_DATA_DIRS");
    const auto home = Environment::Variable("HOME");
    return std::make_unique<SystemStartFacts>(
        Environment::Variable("PATH"),
        DesktopEntryFinder(DesktopEntryFinder::ApplicationFolders(
            dataHome ? dataHome->c_str() : nullptr, dataDirs ? dataDirs->c_str() : nullptr,
            home ? home->c_str() : nullptr)),
        std::move(programFolder));
}

bool SystemStartFacts::NamesFile(const std::string& path) const {
    struct stat st {};
    // stat follows links, so a link to a folder gives false, as does a dangling link, for which
    // stat fails.
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::optional<std::string> SystemStartFacts::OnPath(const std::string& name) const {
    // An unset PATH is passed on as nullptr and an empty one as "", so the two stay distinct.
    return PathSearch::FindProgram(name, path_ ? path_->c_str() : nullptr);
}

ProgramFacts SystemStartFacts::Program(const std::string& path) const {
    return ProgramFile::Inspect(path);
}

std::optional<TerminalKey> SystemStartFacts::DesktopEntry(const std::string& path) const {
    return desktopEntries_.Find(path, path_ ? path_->c_str() : nullptr);
}

std::string SystemStartFacts::CurrentFolder() const {
    // With an error code, current_path does not throw when the folder has been removed; the
    // failure becomes an empty string.
    std::error_code error;
    std::string folder = std::filesystem::current_path(error).string();
    return error ? std::string() : folder;
}

uid_t SystemStartFacts::User() const {
    return ::geteuid();
}

} // namespace zolt
