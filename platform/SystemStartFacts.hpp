#pragma once

#include "platform/DesktopEntryFinder.hpp"
#include "platform/StartFacts.hpp"

#include <memory>
#include <optional>
#include <string>

namespace zolt {

// The facts of the running system: the file system, PATH and the desktop
// entries of the applications folders.
class SystemStartFacts final : public StartFacts {
public:
    // path: the PATH value to search (nothing: the C library's default
    // "/bin:/usr/bin"). programFolder: the folder that really holds the
    // running program's file (ProgramPath::RealFolderOf; empty: unknown).
    SystemStartFacts(std::optional<std::string> path, DesktopEntryFinder desktopEntries,
                     std::string programFolder);

    // PATH and the applications folders of this process's environment, read
    // now.
    [[nodiscard]] static std::unique_ptr<SystemStartFacts>
    FromEnvironment(std::string programFolder);

    [[nodiscard]] bool NamesFile(const std::string& path) const override;
    [[nodiscard]] std::optional<std::string> OnPath(const std::string& name) const override;
    [[nodiscard]] ProgramFacts Program(const std::string& path) const override;
    [[nodiscard]] std::optional<TerminalKey> DesktopEntry(const std::string& path) const override;
    [[nodiscard]] std::string CurrentFolder() const override;
    [[nodiscard]] std::string ProgramFolder() const override { return programFolder_; }
    [[nodiscard]] PathFacts Path(const std::string& path) const override {
        return PathFacts::Read(path);
    }
    [[nodiscard]] uid_t User() const override;
    [[nodiscard]] AccountFacts Account() const override { return AccountFacts::ReadOnce(User()); }

private:
    std::optional<std::string> path_;
    DesktopEntryFinder desktopEntries_;
    std::string programFolder_;
};

} // namespace zolt
