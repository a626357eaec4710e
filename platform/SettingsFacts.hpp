#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"

#include <functional>
#include <optional>
#include <string>

namespace zolt {

// What the system reports for choosing where the settings file lives, and
// for reading and writing it there.
struct SettingsFacts {
    // An environment variable's value, or nothing when it is unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // Whether anything is at path itself, a link not followed (when unsure,
    // that something is).
    std::function<bool(const std::string& path)> exists;
    // Whether the user may create a file in folder.
    std::function<bool(const std::string& folder)> acceptsNewFiles;
    // A walk down path that judge decides on, step by step (PathWalk::Walk):
    // where each check is made and what it passed is opened.
    std::function<PathWalk(const std::string& path, StepJudge& judge, PathWalk::Making making)>
        walk;
    // The user the list is chosen for.
    UserFacts user;

    // The running system: getenv, the file system, the effective user's
    // access and account.
    [[nodiscard]] static SettingsFacts System();
};

} // namespace zolt
