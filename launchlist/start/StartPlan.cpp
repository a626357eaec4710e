#include "launchlist/start/StartPlan.hpp"

#include "launchlist/start/HexWord.hpp"
#include "launchlist/trust/PathTrust.hpp"

#include <algorithm>
#include <array>

// The build names the helper and its install folder (relative to the
// program's folder), so the program looks where the install puts it.
#if !defined(ZOLT_HELPER_NAME) || !defined(ZOLT_HELPER_FROM_BINDIR)
#error "the build defines ZOLT_HELPER_NAME and ZOLT_HELPER_FROM_BINDIR"
#endif

namespace zolt {

namespace {

struct KnownTerminal {
    const char* name;
    const char* option;
};

// x-terminal-emulator first: it is the user's choice, and Debian's policy
// requires it to take -e followed by the command vector. The others take the
// command vector as their manuals document: gnome-terminal after "--" (its -e
// takes one string), konsole and xterm after -e, xfce4-terminal after -x (its
// -e also takes one string).
constexpr std::array kTerminals{
    KnownTerminal{"x-terminal-emulator", "-e"},
    KnownTerminal{"gnome-terminal", "--"},
    KnownTerminal{"konsole", "-e"},
    KnownTerminal{"xfce4-terminal", "-x"},
    KnownTerminal{"xterm", "-e"},
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// "a/b/../c/./d" as "a/c/d", without asking the file system: programFolder is
// free of links, so ".." means the folder above.
std::string Lexical(std::string_view path) {
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (begin <= path.size()) {
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view part = path.substr(begin, end - begin);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string result;
    for (const std::string_view part : parts) {
        result += '/';
        result += part;
    }
    return result.empty() ? "/" : result;
}

StartPlan::Command Failed(StartFailure failure) {
    return {{}, {}, failure};
}

// The command the entry names, before any terminal: rules 1 of Plan.
StartPlan::Command Resolve(std::string_view entry, const StartFacts& facts) {
    StartPlan::Command command;
    if (entry.empty()) {
        return Failed(StartFailure::NoSuchFile);
    }
    // A bare name is never a file of the working folder, which whoever
    // chose it may have filled: it is looked up on PATH, as execvp does.
    if (entry.find('/') != std::string_view::npos && facts.NamesFile(std::string(entry))) {
        command.file = entry;
        command.argv.emplace_back(entry);
        return command;
    }
    command.argv = StartPlan::SplitWords(entry);
    if (command.argv.empty() || command.argv.front().empty()) {
        return Failed(StartFailure::NoSuchFile);
    }
    const std::string& first = command.argv.front();
    if (first.find('/') != std::string::npos) {
        command.file = first;
    } else if (auto found = facts.OnPath(first)) {
        command.file = std::move(*found);
    } else {
        return Failed(StartFailure::NotOnPath);
    }
    return command;
}

} // namespace

std::vector<std::string> StartPlan::SplitWords(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) {
                words.push_back(std::move(word));
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(std::move(word));
    }
    return words;
}

// Library names up to the ".so" that follows, and why each means windows:
//   libX11, libxcb       the X protocol client libraries; every X program,
//                        toolkit or not, links one of them (libxcb-* are
//                        extensions that come with libxcb, not on their own)
//   libwayland-client    the Wayland protocol client library
//   libgtk-*, libgdk-*   GTK 2/3/4 and its window layer (not libgdk_pixbuf,
//                        which only decodes images)
//   libQt*Gui, libQt*Widgets  Qt 4/5/6 GUI and widgets (QtCore alone is used
//                        by command-line tools)
//   libSDL, libSDL2, libSDL3, libglfw  game and media libraries whose purpose is a
//                        window; they load X11/Wayland at run time, so the program
//                        itself needs no X library (libSDL2_mixer and the like are
//                        add-ons and do not count)
//   libfltk, libwx_* (but libwx_base*), libtk  the FLTK, wxWidgets GUI and Tk
//                        toolkits (wxWidgets' base library is its non-GUI part)
//   libelementary, libsfml-window  EFL's widget set and SFML's window module
// libGL and libEGL are left out: both also serve off-screen rendering, and a
// program that draws into a window of its own links one of the above as well.
bool StartPlan::IsDisplayLibrary(std::string_view soname) {
    const std::size_t so = soname.find(".so");
    if (so == std::string_view::npos) {
        return false;
    }
    const std::string_view stem = soname.substr(0, so);
    for (const std::string_view exact :
         {"libX11", "libxcb", "libwayland-client", "libglfw", "libelementary", "libsfml-window"}) {
        if (stem == exact) {
            return true;
        }
    }
    if (StartsWith(stem, "libgtk-") || StartsWith(stem, "libgdk-") || StartsWith(stem, "libfltk") ||
        (StartsWith(stem, "libwx_") && !StartsWith(stem, "libwx_base"))) {
        return true;
    }
    if (StartsWith(stem, "libQt")) {
        std::string_view rest = stem.substr(std::string_view("libQt").size());
        while (!rest.empty() && rest.front() >= '0' && rest.front() <= '9') {
            rest.remove_prefix(1);
        }
        return rest == "Gui" || rest == "Widgets";
    }
    for (const std::string_view versioned : {"libSDL", "libtk"}) {
        if (StartsWith(stem, versioned)) {
            // libSDL2-2.0, libSDL-1.2, libSDL3, libtk8.6: a version, not an add-on.
            std::string_view rest = stem.substr(versioned.size());
            while (!rest.empty() && ((rest.front() >= '0' && rest.front() <= '9') ||
                                     rest.front() == '.' || rest.front() == '-')) {
                rest.remove_prefix(1);
            }
            return rest.empty();
        }
    }
    return false;
}

bool StartPlan::NeedsTerminal(const std::string& path, const ProgramFacts& program,
                              const StartFacts& facts) {
    if (program.format == ProgramFormat::Other) {
        return false;
    }
    if (const auto key = facts.DesktopEntry(path)) {
        return *key == TerminalKey::True;
    }
    return program.format == ProgramFormat::Script ||
           std::none_of(program.needed.begin(), program.needed.end(), IsDisplayLibrary);
}

std::optional<StartPlan::Terminal> StartPlan::TerminalFor(const StartFacts& facts) {
    for (const KnownTerminal& known : kTerminals) {
        if (auto file = facts.OnPath(known.name)) {
            return Terminal{std::move(*file), {known.name, known.option}};
        }
    }
    return std::nullopt;
}

std::vector<std::string> StartPlan::HelperCandidates(std::string_view programFolder) {
    if (programFolder.empty() || programFolder.front() != '/') {
        return {};
    }
    const std::string folder(programFolder);
    return {Lexical(folder + "/" ZOLT_HELPER_NAME),
            Lexical(folder + "/" ZOLT_HELPER_FROM_BINDIR "/" ZOLT_HELPER_NAME)};
}

std::optional<std::string> StartPlan::FindHelper(const StartFacts& facts) {
    for (std::string& candidate : HelperCandidates(facts.ProgramFolder())) {
        if (IsSafeHelperPath(candidate, facts)) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

bool StartPlan::IsSafeHelperPath(const std::string& path, const StartFacts& facts) {
    // A leading "/" keeps every word from reading as an option; the rest are
    // characters that no terminal, nor the shell some of them run the joined
    // words with, treats as anything but themselves: no blank, quote, "$",
    // "=", glob, "~" or byte outside ASCII.
    const bool plain = path.starts_with('/') && std::all_of(path.begin(), path.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '/' ||
                                  c == '-';
                       });
    // Every terminal program runs through the helper, so one that someone
    // else could have planted or changed would run with the user's rights.
    return plain && facts.Program(path).executable && PathTrust(facts.User(), [&facts] {
                                                          return facts.Account();
                                                      }).TrustsFile(facts.Path(path));
}

StartPlan::Command StartPlan::Plan(std::string_view entry, const StartFacts& facts) {
    Command command = Resolve(entry, facts);
    if (command.file.empty()) {
        return command;
    }
    const ProgramFacts program = facts.Program(command.file);
    if (!program.executable) {
        return Failed(facts.NamesFile(command.file) ? StartFailure::NotExecutable
                                                    : StartFailure::NoSuchFile);
    }
    if (!NeedsTerminal(command.file, program, facts)) {
        return command;
    }
    auto terminal = TerminalFor(facts);
    auto helper = terminal ? FindHelper(facts) : std::nullopt;
    std::string file = command.file;
    if (file.front() != '/') {
        // Joined, not tidied: a ".." after a link leads where the link points.
        const std::string folder = facts.CurrentFolder();
        file = folder.empty() ? std::string() : folder + (folder.back() == '/' ? "" : "/") + file;
    }
    // Without a safe form the program still starts, only unseen.
    if (!terminal || !helper || file.empty()) {
        return command;
    }
    std::vector<std::string> argv = std::move(terminal->words);
    argv.reserve(argv.size() + 2 + command.argv.size());
    argv.push_back(std::move(*helper));
    argv.push_back(HexWord::Encode(file));
    for (const std::string& word : command.argv) {
        argv.push_back(HexWord::Encode(word));
    }
    return {std::move(terminal->file), std::move(argv)};
}

} // namespace zolt
