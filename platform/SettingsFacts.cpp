/*
 * Reads the process's environment and user into one plain value.
 */
#include "platform/SettingsFacts.hpp"

#include "platform/Environment.hpp"

namespace zolt {

SettingsFacts SettingsFacts::OfThisProcess() {
    // Members fill by position; swapped variables would still compile.
    return {Environment::Variable("XDG_CONFIG_HOME"), Environment::Variable("HOME"),
            UserFacts::OfThisProcess(), Environment::Variable("XDG_STATE_HOME")};
}

} // namespace zolt
