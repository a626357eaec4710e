#pragma once

#include "platform/ProgramKind.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zolt {

// Looks through the desktop entries (*.desktop, subfolders included) of the
// applications folders for one whose Exec key names a given program, and
// reports what its Terminal key says.
//
// Folders are searched in the order given, the most important first; an entry
// hides any entry of the same desktop-file ID (its path below the folder,
// with "/" read as "-") in later folders, and an entry with Hidden=true only
// hides. The search stops at the first entry that names the program. Only the
// [Desktop Entry] group of each file is read.
class DesktopEntryFinder {
public:
    explicit DesktopEntryFinder(std::vector<std::string> applicationFolders);

    // $XDG_DATA_HOME/applications (default ~/.local/share), then each folder of
    // $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with "/applications".
    // Unset or empty variables take their defaults; relative folders are skipped.
    [[nodiscard]] static std::vector<std::string>
    ApplicationFolders(const char* dataHome, const char* dataDirs, const char* home);

    // Terminal or Window as the first entry whose Exec names program says
    // (Terminal=true; a missing or other value means Window); nullopt when no
    // entry names it. An Exec names program when its first word is an absolute
    // path, or a bare name found on path (SpawnLauncher::FindOnPath), that
    // is the same file as program.
    [[nodiscard]] std::optional<ProgramKind> Find(const std::string& program,
                                                  const char* path) const;

    [[nodiscard]] const std::vector<std::string>& Folders() const { return folders_; }

    // The program an Exec value starts: its first word after the Desktop
    // Entry escapes and quoting are undone. Empty when there is none.
    [[nodiscard]] static std::string ExecProgram(const std::string& exec);

private:
    std::vector<std::string> folders_;
};

} // namespace zolt
