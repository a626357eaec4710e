#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathFacts.hpp"

#include <functional>
#include <optional>
#include <string>

namespace zolt {

// What the system reports for choosing where the settings file lives.
struct SettingsFacts {
    // An environment variable's value, or nothing when it is unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // Whether anything is at path (when unsure, that something is).
    std::function<bool(const std::string& path)> exists;
    // Whether the user may create a file in folder.
    std::function<bool(const std::string& folder)> acceptsNewFiles;
    // The facts of every step to path.
    std::function<PathFacts(const std::string& path)> pathFacts;
    // The user the list is chosen for.
    UserFacts user;

    // The running system: getenv, the file system, the effective user's
    // access and account.
    [[nodiscard]] static SettingsFacts System();
};

} // namespace zolt
