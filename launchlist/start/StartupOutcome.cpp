#include "launchlist/start/StartupOutcome.hpp"

#include <exception>

namespace zolt {

namespace {

// The text the error box shows for whatever was thrown.
std::string MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unexpected exception";
    }
}

} // namespace

StartupOutcome StartupOutcome::Run(Startup& startup) noexcept {
    StartupOutcome outcome;
    try {
        try {
            outcome.message = startup.Create();
        } catch (...) {
            outcome.error = MessageOf(std::current_exception());
        }
        // After a failed creation step nothing is drawn and nothing starts.
        startup.StartDrawn();
    } catch (...) {
        outcome.message.clear();
        outcome.error = MessageOf(std::current_exception());
    }
    return outcome;
}

} // namespace zolt
