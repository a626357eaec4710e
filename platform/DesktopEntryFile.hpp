#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// What the Terminal key of a desktop entry says: True for "true" (or "1"),
// False for any other value or none.
enum class TerminalKey { True, False };

// The desktop entry format (*.desktop files), as far as starting a program
// goes: where the applications folders are, and what one file's [Desktop
// Entry] group says.
namespace DesktopEntryFile {

// $XDG_DATA_HOME/applications (default ~/.local/share), then each folder of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with "/applications".
// Unset or empty variables take their defaults; relative folders are skipped.
[[nodiscard]] std::vector<std::string> ApplicationFolders(const char* dataHome,
                                                          const char* dataDirs, const char* home);

// The keys of one entry that a search reads.
struct Entry {
    std::string program; // ExecProgram of its Exec; empty without one
    bool application;    // Type is Application or missing
    bool hidden;         // Hidden=true: the entry only hides others
    TerminalKey terminal;

    friend bool operator==(const Entry&, const Entry&) = default;
};

// The [Desktop Entry] group of a file's bytes (from the first line that
// starts with that header up to the next line starting "["), read in one
// pass over its lines; nullopt when the bytes hold no such group. A key line
// is "key=value", blanks allowed before the key, around "=" and after the
// value; where a key appears twice its first line counts.
[[nodiscard]] std::optional<Entry> Parse(std::string_view bytes);

// The value of the group's first Exec key, read as Parse reads it but no
// further than that line: a search dismisses most entries on it alone.
[[nodiscard]] std::optional<std::string_view> FirstExec(std::string_view bytes);

// The program an Exec value starts: its first word after the Desktop
// Entry escapes and quoting are undone. Empty when there is none.
[[nodiscard]] std::string ExecProgram(const std::string& exec);

} // namespace DesktopEntryFile

} // namespace zolt
