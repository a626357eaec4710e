#include "launchlist/start/StartPlan.hpp"

#include "launchlist/start/HexWord.hpp"
#include "launchlist/trust/PathTrust.hpp"
#include "platform/PathSearch.hpp"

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

// A program's file: read, and whether the user may execute it asked.
constexpr Wants kProgram{.read = true, .execute = true};

// Whether a walk reached something other than a folder.
bool NamesFile(const Arrival& walk) {
    return walk.end() == Arrival::End::Reached && walk.facts().kind != FileKind::Directory;
}

// The command the entry names, before any terminal (rule 1 of Plan), and the
// walk that reached its file.
struct Resolved {
    StartPlan::Command command;
    std::optional<Arrival> file;
};

Resolved Resolve(std::string_view entry, const StartFacts& facts, const StartServices& services) {
    if (entry.empty()) {
        return {Failed(StartFailure::NoSuchFile), std::nullopt};
    }
    // The user listed this file to run it: the look at it decides nothing
    // about who put it there.
    FollowAll follow;
    if (entry.starts_with('/')) {
        Arrival whole = services.files.Walk(entry, follow, kProgram);
        if (NamesFile(whole)) {
            return {{std::string(entry), {std::string(entry)}, StartFailure::None},
                    std::move(whole)};
        }
    }
    StartPlan::Command command;
    command.argv = StartPlan::SplitWords(entry);
    if (command.argv.empty() || command.argv.front().empty()) {
        return {Failed(StartFailure::NoSuchFile), std::nullopt};
    }
    const std::string& first = command.argv.front();
    if (first.starts_with('/')) {
        command.file = first;
        return {std::move(command), services.files.Walk(first, follow, kProgram)};
    }
    // A path from the working folder names whatever file whoever chose that
    // folder put there; a bare name is looked up on PATH only, as execvp does.
    if (first.find('/') != std::string::npos) {
        return {Failed(StartFailure::NotFullPath), std::nullopt};
    }
    auto found = PathSearch::FindProgram(first, facts.path ? facts.path->c_str() : nullptr,
                                         services.files, follow, kProgram);
    if (!found) {
        return {Failed(StartFailure::NotOnPath), std::nullopt};
    }
    command.file = std::move(found->path);
    return {std::move(command), std::move(found->file)};
}

// Whether the walk reached a file the user may execute that nobody but the
// user and root can have put there or changed.
bool Trusted(const Arrival& walk, const PathTrust::Judge& judge) {
    return walk.mayExecute() && judge.Holds(walk);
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

bool StartPlan::NeedsTerminal(const std::string& path, const Arrival& file,
                              const ProgramFacts& program, const StartServices& services) {
    if (program.format == ProgramFormat::Other) {
        return false;
    }
    if (const auto key = services.desktopEntries.Find(path, file)) {
        return *key == TerminalKey::True;
    }
    return program.format == ProgramFormat::Script ||
           std::none_of(program.needed.begin(), program.needed.end(), IsDisplayLibrary);
}

std::optional<StartPlan::Terminal> StartPlan::TerminalFor(const StartFacts& facts,
                                                          const StartServices& services) {
    const PathTrust trust(facts.user);
    PathTrust::Judge judge(trust);
    for (const KnownTerminal& known : kTerminals) {
        if (auto found = PathSearch::FindProgram(
                known.name, facts.path ? facts.path->c_str() : nullptr, services.files, judge, {},
                [&judge](const Arrival& walk) { return Trusted(walk, judge); })) {
            return Terminal{std::move(found->path), {known.name, known.option}};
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

std::optional<std::string> StartPlan::FindHelper(const StartFacts& facts,
                                                 const StartServices& services) {
    for (std::string& candidate : HelperCandidates(facts.programFolder)) {
        if (IsSafeHelperPath(candidate, facts, services)) {
            return std::move(candidate);
        }
    }
    return std::nullopt;
}

bool StartPlan::IsSafeHelperPath(const std::string& path, const StartFacts& facts,
                                 const StartServices& services) {
    // A leading "/" keeps every word from reading as an option; the rest are
    // characters that no terminal, nor the shell some of them run the joined
    // words with, treats as anything but themselves: no blank, quote, "$",
    // "=", glob, "~" or byte outside ASCII.
    const bool plain = path.starts_with('/') && std::all_of(path.begin(), path.end(), [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '/' ||
                                  c == '-';
                       });
    if (!plain) {
        return false;
    }
    // Every terminal program runs through the helper, so one that someone
    // else could have planted or changed would run with the user's rights.
    const PathTrust trust(facts.user);
    PathTrust::Judge judge(trust);
    return Trusted(services.files.Walk(path, judge, {.execute = true}), judge);
}

StartPlan::Command StartPlan::Plan(std::string_view entry, const StartFacts& facts,
                                   const StartServices& services) {
    Resolved resolved = Resolve(entry, facts, services);
    Command& command = resolved.command;
    if (command.file.empty()) {
        return command;
    }
    const Arrival& file = *resolved.file;
    const ProgramFacts program = services.programs.Read(file);
    if (!program.executable) {
        return Failed(NamesFile(file) ? StartFailure::NotExecutable : StartFailure::NoSuchFile);
    }
    if (!NeedsTerminal(command.file, file, program, services)) {
        return command;
    }
    auto terminal = TerminalFor(facts, services);
    auto helper = terminal ? FindHelper(facts, services) : std::nullopt;
    // Without a safe form the program still starts, only unseen.
    if (!terminal || !helper) {
        return command;
    }
    std::vector<std::string> argv = std::move(terminal->words);
    argv.reserve(argv.size() + 2 + command.argv.size());
    argv.push_back(std::move(*helper));
    argv.push_back(HexWord::Encode(command.file));
    for (const std::string& word : command.argv) {
        argv.push_back(HexWord::Encode(word));
    }
    return {std::move(terminal->file), std::move(argv)};
}

} // namespace zolt
