#pragma once

#include "ui/framework/Application.hpp"

#include <exception>
#include <utility>

namespace zolt {

// Runs a handler or a creation step the way the framework runs every one: an
// exception that escapes it is shown in the error box, and the caller carries
// on from there.
template <typename Handler> void Guarded(Handler&& handler) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (...) {
        if (Application* app = Application::Instance()) {
            app->ShowException(std::current_exception());
        }
    }
}

} // namespace zolt
