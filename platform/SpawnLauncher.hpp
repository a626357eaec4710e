#pragma once

#include "Launcher.hpp"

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
    void Start(const char* commandLine) override;

    // Blanks (space, tab) separate words; double quotes group blanks into a
    // word and are removed; nothing else is special. An unclosed quote runs
    // to the end.
    [[nodiscard]] static std::vector<std::string> SplitWords(std::string_view commandLine);
};

} // namespace zolt
