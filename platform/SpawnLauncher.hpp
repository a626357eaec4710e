#pragma once

#include "platform/Launcher.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// Starts a command line with posix_spawn; no shell ever sees it.
//
// When the whole command line names an existing file (not a folder), that
// file is started with no arguments. Otherwise the line is split into words
// (SplitWords) and the first word is looked up on PATH unless it holds a "/".
//
// The child gets its own session, standard input from /dev/null, default
// signal dispositions and an empty signal mask, the caller's environment and
// folder, and no descriptors but 0, 1 and 2. It outlives the caller and is
// reaped as soon as it ends, so it never lingers as a zombie. Whether it could
// be started is not reported.
class SpawnLauncher final : public Launcher {
public:
    // What a command line starts: the file to execute and the argument vector
    // (argv[0] is the entry or its first word as written).
    struct Command {
        std::string file; // empty when nothing can be started
        std::vector<std::string> argv;
    };

    void Start(const char* commandLine) override;

    // The rules above, applied without starting anything. path is the PATH
    // value to search (nullptr: the system's default search path).
    [[nodiscard]] static Command Resolve(const char* commandLine, const char* path);

    // Starts file with argv (argv[0] included) the way Start does. Does
    // nothing for an empty file or argv.
    static void Spawn(const std::string& file, const std::vector<std::string>& argv);

    // Blanks (space, tab) separate words; double quotes group blanks into a
    // word and are removed; nothing else is special. An unclosed quote runs
    // to the end.
    [[nodiscard]] static std::vector<std::string> SplitWords(std::string_view commandLine);

    // The file that executing name would run: name itself when it holds a
    // "/", else the first regular file on path (nullptr: the system's default
    // search path; an empty element is the current folder) that the user may
    // execute. nullopt when there is none.
    [[nodiscard]] static std::optional<std::string> FindOnPath(const std::string& name,
                                                               const char* path);
};

} // namespace zolt
