#pragma once

#include "launchlist/start/Startup.hpp"

#include <optional>
#include <string>

namespace zolt {

// What one start's work leaves for the window to show: the message line, or
// the error that ended the work.
struct StartupOutcome {
    // The message line ("<file name>を起動してみました。"), host text; empty
    // after an error in either step, so it never claims a start that failed.
    std::string message;
    // The message of the error that ended the work (host text), for the error
    // box; nothing when there was none.
    std::optional<std::string> error;

    // Runs startup's creation step, then its show step, which starts the
    // drawn program, or nothing when the creation step failed. Any exception
    // either step lets escape becomes error, so the window still comes up.
    // A failed start (the show step's error) clears the message line.
    [[nodiscard]] static StartupOutcome Run(Startup& startup) noexcept;
};

} // namespace zolt
