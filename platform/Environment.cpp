/*
 * Looks up a variable with getenv and copies its value, so a set but empty one differs from an
 * unset one.
 */
#include "platform/Environment.hpp"

#include <cstdlib>

namespace zolt::Environment {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name); // NOLINT(concurrency-mt-unsafe): see the header
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

} // namespace zolt::Environment
