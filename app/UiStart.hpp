#pragma once

// What the program hands its windows once the start-up work is done: the one
// call between the program and the module that holds the windows, which it
// loads only after the drawn program has started. Both come from one build.

#include "launchlist/start/StartupOutcome.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "platform/PathWalk.hpp"
#include "platform/TextRules.hpp"

#include <chrono>
#include <cstdint>

namespace zolt {

struct UiStart {
    // Raised whenever this struct or what it points to changes: a module from
    // another build refuses to run rather than misread it.
    static constexpr std::uint32_t kVersion = 4;
    std::uint32_t version = kVersion;

    // What the windows show: the message window of a start, or the
    // properties dialog alone (zolt --edit), over settings, with no start.
    enum class Mode : std::uint32_t { Message, Edit };
    Mode mode = Mode::Message;

    // argv[0], for the toolkit's application object.
    char* programName = nullptr;
    // The toolkit's platform (QT_QPA_PLATFORM) for this run, or nullptr to
    // leave the user's choice.
    const char* platform = nullptr;
    // What the start-up work left for the windows: the message line or the
    // error that ended it. Message mode only; nullptr for Edit.
    const StartupOutcome* outcome = nullptr;
    // When the start-up work began: the close timer counts from here.
    std::chrono::steady_clock::time_point started;
    // The settings file of this start, for the properties dialog.
    const SettingsFile* settings = nullptr;
    // The host's text rules, made once by the program.
    const TextRules* rules = nullptr;
    // The one way to a file, for whatever the windows look at.
    const Walker* walker = nullptr;
};

} // namespace zolt

// The module's entry, exported under this name with C linkage: shows the
// windows, runs them until the program ends, and returns the program's exit
// status. Never throws.
using ZoltUiMain = int(const zolt::UiStart* start) noexcept;
inline constexpr const char* kZoltUiMainSymbol = "zolt_ui_main";
