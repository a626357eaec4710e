#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathFacts.hpp"

#include <functional>
#include <string>

namespace zolt {

// What the system reports for choosing the module that holds the windows.
struct ModuleFacts {
    // Whether path is a regular file (after links).
    std::function<bool(const std::string& path)> isFile;
    // The facts of every step to path.
    std::function<PathFacts(const std::string& path)> pathFacts;
    // The user the module would run as.
    UserFacts user;

    // The running system, for the effective user of this process.
    [[nodiscard]] static ModuleFacts System();
};

} // namespace zolt
