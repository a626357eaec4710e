#include "platform/SettingsFacts.hpp"

#include "platform/Environment.hpp"

namespace zolt {

SettingsFacts SettingsFacts::OfThisProcess() {
    return {Environment::Variable("XDG_CONFIG_HOME"), Environment::Variable("HOME"),
            UserFacts::OfThisProcess()};
}

} // namespace zolt
