#include "platform/TerminalLauncher.hpp"

#include <array>
#include <cstdlib>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace zolt {

namespace {

struct Emulator {
    const char* name;
    const char* option; // takes the rest of the command line as the command vector
};

// x-terminal-emulator first: it is the user's choice. The others take the
// command vector as their manuals document: gnome-terminal after "--" (its -e
// takes one string), konsole and xterm after -e, xfce4-terminal after -x (its
// -e also takes one string).
constexpr std::array kEmulators{
    Emulator{"x-terminal-emulator", "-e"},
    Emulator{"gnome-terminal", "--"},
    Emulator{"konsole", "-e"},
    Emulator{"xfce4-terminal", "-x"},
    Emulator{"xterm", "-e"},
};

// Terminals may run the command from another folder (gnome-terminal hands it to
// a server process), so a relative path becomes absolute first.
std::string Absolute(const std::string& file) {
    if (file.front() == '/') {
        return file;
    }
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) {
        return file;
    }
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
    return cwd + (cwd.back() == '/' ? "" : "/") + file;
}

} // namespace

TerminalLauncher::TerminalLauncher() : TerminalLauncher(ProgramClassifier::FromEnvironment()) {}

TerminalLauncher::TerminalLauncher(ProgramClassifier classifier)
    : classifier_(std::move(classifier)) {}

SpawnLauncher::Command TerminalLauncher::Plan(const char* commandLine, const char* path) const {
    SpawnLauncher::Command command = SpawnLauncher::Resolve(commandLine, path);
    if (command.file.empty() || classifier_.Classify(command.file, path) != ProgramKind::Terminal) {
        return command;
    }
    for (const Emulator& emulator : kEmulators) {
        if (auto terminal = SpawnLauncher::FindOnPath(emulator.name, path)) {
            std::vector<std::string> argv{emulator.name, emulator.option, Absolute(command.file)};
            argv.insert(argv.end(), std::make_move_iterator(command.argv.begin() + 1),
                        std::make_move_iterator(command.argv.end()));
            return {std::move(*terminal), std::move(argv)};
        }
    }
    return command;
}

void TerminalLauncher::Start(const char* commandLine) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe)
    const SpawnLauncher::Command command = Plan(commandLine, std::getenv("PATH"));
    SpawnLauncher::Spawn(command.file, command.argv);
}

} // namespace zolt
