/*
 * Copies the environment's folder variables into one value that later changes don't reach.
 */
#include "platform/XdgFacts.hpp"

#include "platform/Environment.hpp"

namespace zolt {

XdgFacts XdgFacts::OfThisProcess() {
    using Environment::Variable;
    // Filled by position, in the fields' declared order: all share one type, so a swap would still
    // compile.
    return {Variable("XDG_CONFIG_HOME"), Variable("XDG_CONFIG_DIRS"),
            Variable("XDG_DATA_HOME"),   Variable("XDG_DATA_DIRS"),
            Variable("XDG_CACHE_HOME"),  Variable("XDG_STATE_HOME"),
            Variable("XDG_RUNTIME_DIR"), Variable("HOME")};
}

} // namespace zolt
