#pragma once

#include <optional>
#include <string>

namespace zolt {

// The variables that name the folders Zolt, its window toolkit and the
// programs it starts read files from; nothing when unset.
struct XdgFacts {
    std::optional<std::string> configHome{}; // XDG_CONFIG_HOME
    std::optional<std::string> configDirs{}; // XDG_CONFIG_DIRS
    std::optional<std::string> dataHome{};   // XDG_DATA_HOME
    std::optional<std::string> dataDirs{};   // XDG_DATA_DIRS
    std::optional<std::string> cacheHome{};  // XDG_CACHE_HOME
    std::optional<std::string> stateHome{};  // XDG_STATE_HOME
    std::optional<std::string> runtimeDir{}; // XDG_RUNTIME_DIR
    std::optional<std::string> home{};       // HOME

    // This process's environment.
    [[nodiscard]] static XdgFacts OfThisProcess();
};

} // namespace zolt
