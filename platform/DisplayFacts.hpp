#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zolt {

// What the system reports for choosing the display the windows show on.
struct DisplayFacts {
    // An environment variable's value, or nothing when it is unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // Whether the X display of that DISPLAY value accepts a connection.
    std::function<bool(const std::string& display)> xReachable;
    // Whether the Wayland display of that WAYLAND_DISPLAY value accepts one.
    std::function<bool(const std::string& display)> waylandReachable;
    // Whether the window toolkit's Wayland platform plugin is installed.
    std::function<bool()> waylandPluginInstalled;

    // The running system. The toolkit looks for its plugins in qtPluginFolder
    // (where it was installed), in programFolder and in the folders of
    // QT_PLUGIN_PATH, so the Wayland plugin is looked for there too; the
    // program judges its folder before (it runs from none others may add to).
    [[nodiscard]] static DisplayFacts System(std::string qtPluginFolder, std::string programFolder);
};

} // namespace zolt
