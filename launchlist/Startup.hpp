#pragma once

#include "Clock.hpp"
#include "DirectoryEnumerator.hpp"
#include "Launcher.hpp"
#include "SettingsFile.hpp"
#include "TextRules.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zolt {

// What a start needs from the outside world; the caller owns every service.
struct StartupServices {
    SettingsFile settings;
    std::string root; // where a first-run discovery searches ("/" on Linux)
    TextRules rules;
    const DirectoryEnumerator& directories;
    Launcher& launcher;
    const Clock& clock;
};

// One start of the program: get the launch list (discovering it on a first
// run), draw one entry, start it.
class Startup {
public:
    explicit Startup(StartupServices services);

    // The creation step. Returns the message line ("<file name>を起動してみました。").
    // Throws Error with the list error for an empty list, or with the write
    // error when a first-run discovery cannot be stored; then nothing is drawn
    // and CommandLine stays empty.
    [[nodiscard]] std::string Create();

    // The show step: starts CommandLine; nothing when it is empty.
    void Show();

    [[nodiscard]] const std::vector<std::string>& FileList() const { return fileList_; }
    [[nodiscard]] std::int32_t ChosenIndex() const { return chosenIndex_; }
    [[nodiscard]] const std::array<char, 256>& CommandLine() const { return commandLine_; }

private:
    StartupServices services_;
    std::vector<std::string> fileList_;
    std::int32_t chosenIndex_ = 0;
    std::array<char, 256> commandLine_{};
};

} // namespace zolt
