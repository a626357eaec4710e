#pragma once

#include "platform/Launcher.hpp"
#include "platform/ProgramClassifier.hpp"
#include "platform/SpawnLauncher.hpp"

#include <optional>
#include <string>
#include <vector>

namespace zolt {

// Starts a command line as SpawnLauncher does, but a terminal program
// (ProgramClassifier) inside a terminal emulator, so the user sees it.
//
// The terminal is the first of these found on PATH, each given the program's
// absolute path and the entry's arguments as separate words, never one string:
//   x-terminal-emulator -e   (the Debian alternative; policy requires -e)
//   gnome-terminal --, konsole -e, xfce4-terminal -x, xterm -e
// With none of them, or for a window program or anything else, the command
// starts directly, exactly as SpawnLauncher would start it.
class TerminalLauncher final : public Launcher {
public:
    // Classifies with the desktop entries of this process's environment.
    TerminalLauncher();
    explicit TerminalLauncher(ProgramClassifier classifier);

    void Start(const char* commandLine) override;

    // What Start would run, without running it: the file and its argv.
    // path is the PATH value (nullptr: the system default).
    [[nodiscard]] SpawnLauncher::Command Plan(const char* commandLine, const char* path) const;

private:
    ProgramClassifier classifier_;
};

} // namespace zolt
