#pragma once

#include "platform/AccountFacts.hpp"

#include <optional>
#include <string>

namespace zolt {

// What decides where the settings file lives, besides the program's path:
// the variables that name the user's configuration and state folders, and
// the user.
struct SettingsFacts {
    // XDG_CONFIG_HOME and HOME; nothing when unset.
    std::optional<std::string> configHome{};
    std::optional<std::string> home{};
    // The user the list is chosen for.
    UserFacts user{};
    // XDG_STATE_HOME; nothing when unset.
    std::optional<std::string> stateHome{};

    // This process's environment and effective user.
    [[nodiscard]] static SettingsFacts OfThisProcess();
};

} // namespace zolt
