#pragma once

#include "launchlist/start/Launcher.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "platform/AccountFacts.hpp"
#include "platform/Clock.hpp"
#include "platform/DirectoryEnumerator.hpp"
#include "platform/PathWalk.hpp"
#include "platform/TextRules.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolt {

// What a start needs from the outside world; the caller owns every service.
struct StartupServices {
    SettingsFile settings;
    // The walk that chose the settings file (SettingsLocation::Chosen): the
    // start reads the list from it, so the list is walked once.
    std::optional<Arrival> chosen;
    std::string root; // where a first-run discovery searches ("/" on Linux)
    TextRules rules;
    UserFacts user; // whom a first-run discovery collects for
    const Walker& walker;
    const DirectoryEnumerator& directories;
    Launcher& launcher;
    const Clock& clock;
};

// One start of the program: get the launch list (discovering it on a first
// run), draw one entry, start it.
//
// The list is judged and opened once, and the count and the drawn entry are
// read from that one open file, so they come from one version of it.
// A list read from the settings file is never held: the draw needs only its
// size (the count), and the drawn entry is then read alone. So a start costs
// what the file holds, and a hand-edited huge count draws over all its
// indices, the keys past the last one present repeating that one.
class Startup {
public:
    explicit Startup(StartupServices services);

    // The creation step. Returns the message line ("<file name>を起動してみました。").
    // Throws Error with the list error for an empty list, with the write
    // error when a first-run discovery cannot be stored, with the count error
    // for a Count that is no number (before anything is searched), or, before
    // anything is read, with the untrusted-list error for a list others could
    // have written; then nothing is drawn and CommandLine stays empty.
    [[nodiscard]] std::string Create();

    // The show step, which shows nothing itself: starts CommandLine, once the
    // creation step drew an entry (nothing after it failed). Throws
    // Error(StartFailedMessage) naming CommandLine (an empty one by the key
    // its entry came from, such as File0) and why, when it could not be
    // started.
    void StartDrawn();

    // Size of this start's FileList: the count read, or what discovery found
    // (0 for a negative count).
    [[nodiscard]] std::size_t ListSize() const { return listSize_; }
    [[nodiscard]] std::int32_t ChosenIndex() const { return chosenIndex_; }
    // FileList entry ChosenIndex in full (a discovered entry may pass 255
    // bytes); empty until a draw succeeds.
    [[nodiscard]] const std::string& ChosenEntry() const { return chosenEntry_; }
    [[nodiscard]] const std::array<char, 256>& CommandLine() const { return commandLine_; }

private:
    StartupServices services_;
    std::size_t listSize_ = 0;
    std::int32_t chosenIndex_ = 0;
    std::string chosenEntry_;
    std::string chosenKey_; // File<n> the drawn entry was read from
    std::array<char, 256> commandLine_{};
    bool drawn_ = false;
};

} // namespace zolt
