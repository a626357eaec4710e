#pragma once

#include "launchlist/store/SettingsFile.hpp"
#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"
#include "platform/TextRules.hpp"

#include <string>

namespace zolt::test {

// The running system's walker, for tests on real files.
inline const Walker& Files() {
    static const SystemWalker walker;
    return walker;
}

// The settings file at path on the real file system, for the running user.
inline SettingsFile RealSettings(std::string path, TextRules rules = TextRules::Posix()) {
    return {std::move(path), std::move(rules), Files(), UserFacts::OfThisProcess()};
}

} // namespace zolt::test
