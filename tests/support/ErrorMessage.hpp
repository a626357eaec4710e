#pragma once

#include "launchlist/store/Error.hpp"

#include <string>
#include <utility>

namespace zolt::test {

// The message of the Error that action raises, or "(no error)" when it
// returns; any other exception passes through.
template <class Action> [[nodiscard]] std::string ErrorMessage(Action&& action) {
    try {
        std::forward<Action>(action)();
    } catch (const Error& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace zolt::test
