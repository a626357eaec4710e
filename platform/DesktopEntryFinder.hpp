#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// What the Terminal key of a desktop entry says: True for "true" (or "1"),
// False for any other value or none.
enum class TerminalKey { True, False };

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

    // What the Terminal key says in the first entry whose Exec names program;
    // nullopt when no entry names it. An Exec names program when its first
    // word is an absolute path, or a bare name found on path
    // (PathSearch::FindProgram), that is the same file as program.
    [[nodiscard]] std::optional<TerminalKey> Find(const std::string& program,
                                                  const char* path) const;

    [[nodiscard]] const std::vector<std::string>& Folders() const { return folders_; }

    // The keys of one entry that the search reads.
    struct Entry {
        std::string program; // ExecProgram of its Exec; empty without one
        bool application;    // Type is Application or missing
        bool hidden;         // Hidden=true: the entry only hides others
        TerminalKey terminal;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // The [Desktop Entry] group of a file's bytes (from the first line that
    // starts with that header up to the next line starting "["), read as the
    // search reads it; nullopt when the bytes hold no such group. Where a key
    // appears twice its first line counts.
    [[nodiscard]] static std::optional<Entry> Parse(std::string_view bytes);

    // The program an Exec value starts: its first word after the Desktop
    // Entry escapes and quoting are undone. Empty when there is none.
    [[nodiscard]] static std::string ExecProgram(const std::string& exec);

private:
    std::vector<std::string> folders_;
};

} // namespace zolt
