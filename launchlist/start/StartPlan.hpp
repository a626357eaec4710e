#pragma once

#include "launchlist/start/DesktopEntries.hpp"
#include "launchlist/start/Launcher.hpp"
#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"
#include "platform/ProgramFile.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// What a start is planned over: the environment's PATH, where the program
// is, and the user it runs as.
struct StartFacts {
    // PATH; nothing when unset (the C library's default "/bin:/usr/bin").
    std::optional<std::string> path{};
    // The folder that really holds the running program's file (links
    // resolved); empty when it cannot be told.
    std::string programFolder{};
    UserFacts user{};
};

// What a plan asks of the system: every look at a file goes through files;
// programs says what a file a walk reached is; desktopEntries what the
// desktop says of it.
struct StartServices {
    const Walker& files;
    const ProgramReader& programs;
    const DesktopEntries& desktopEntries;
};

// How a stored entry starts: its command vector, whether it gets a terminal,
// and the form in which a terminal is given it. Decided over the facts the
// system reports, never by a shell.
namespace StartPlan {

// What to start: the file to execute and its argv (argv[0] included).
struct Command {
    std::string file; // empty: nothing starts
    std::vector<std::string> argv;
    // Why nothing starts, when file is empty.
    StartFailure failure = StartFailure::None;

    friend bool operator==(const Command&, const Command&) = default;
};

// The command for entry, a whole stored command line:
//  1. When the whole entry is an absolute path that names a file (not a
//     folder), that file, with no arguments and argv[0] the entry. Otherwise
//     the entry is split into words (SplitWords); the first word is the file
//     when it holds a "/", else it is looked up on PATH (never in the working
//     folder); argv is the words, argv[0] as written. No file for an empty
//     first word (NoSuchFile), one with a "/" that is not absolute
//     (NotFullPath: it would be found in whatever folder Zolt was started
//     from), or one not on PATH (NotOnPath).
//  2. Only a file the user may execute starts at all: a file that is not
//     there (or a folder) is NoSuchFile, any other NotExecutable.
//  3. It gets a terminal when it reads and writes one (NeedsTerminal), a
//     terminal is installed (TerminalFor) and the helper is at a safe path
//     (FindHelper); otherwise it starts directly.
//  4. In a terminal, the command is the terminal, its option that takes a
//     command vector, the helper, then the file, argv[0] and each argument,
//     each encoded by HexWord. The helper decodes them and executes the file
//     itself.
[[nodiscard]] Command Plan(std::string_view entry, const StartFacts& facts,
                           const StartServices& services);

// Blanks (space, tab) separate words; double quotes group blanks into a word
// and are removed; nothing else is special. An unclosed quote runs to the end.
[[nodiscard]] std::vector<std::string> SplitWords(std::string_view commandLine);

// Whether the executable file at path, which file reached, with these facts,
// needs a terminal for the user to see it. Only a native ELF program or a
// script can: where a desktop entry starts the file its Terminal key decides;
// otherwise an ELF program that needs a display library opens windows of its
// own, and every other ELF program and every script needs a terminal.
// Anything else starts as it is, so a terminal never gets a file whose exec
// it would hand to a shell.
[[nodiscard]] bool NeedsTerminal(const std::string& path, const Arrival& file,
                                 const ProgramFacts& program, const StartServices& services);

// A DT_NEEDED name of a library that only a program with windows links.
[[nodiscard]] bool IsDisplayLibrary(std::string_view soname);

// A terminal installed to start commands in: its path and the words that
// come before the helper.
struct Terminal {
    std::string file;
    std::vector<std::string> words; // the name it is started as, then its option
};

// The first terminal on PATH of: x-terminal-emulator -e (the user's choice on
// Debian), gnome-terminal --, konsole -e, xfce4-terminal -x, xterm -e. Each
// option takes the rest of the words as the command vector. Like the helper,
// a terminal runs every terminal program with the user's rights: only a file
// nobody but the user and root can have put there or changed (PathTrust,
// over the whole way) is taken, and one that fails is passed over for the
// next on PATH.
[[nodiscard]] std::optional<Terminal> TerminalFor(const StartFacts& facts,
                                                  const StartServices& services);

// Where the helper (zolt-exec), which a terminal is given the command
// through, may be for a program in programFolder: beside the program (a build
// or a portable folder), then in the install's helper folder (libexec/zolt
// beside the program's bin folder). None for an unknown folder.
[[nodiscard]] std::vector<std::string> HelperCandidates(std::string_view programFolder);

// The first candidate that is a safe helper path.
[[nodiscard]] std::optional<std::string> FindHelper(const StartFacts& facts,
                                                    const StartServices& services);

// Whether path may be handed to a terminal as the helper: an absolute path of
// the characters [A-Za-z0-9._/-] only, which no terminal splits, expands or
// takes as an option, naming a file the user may execute that nobody but the
// user and root can have put there or changed (PathTrust, over the whole way).
[[nodiscard]] bool IsSafeHelperPath(const std::string& path, const StartFacts& facts,
                                    const StartServices& services);

} // namespace StartPlan

} // namespace zolt
