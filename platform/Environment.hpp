#pragma once

#include <optional>
#include <string>

namespace zolt::Environment {

// A variable of this process's environment; nothing when it is unset. Read on
// the one thread that does the start-up work, before anything could change
// the environment.
[[nodiscard]] std::optional<std::string> Variable(const char* name);

} // namespace zolt::Environment
