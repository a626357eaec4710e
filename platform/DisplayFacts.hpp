#pragma once

#include "platform/PathWalk.hpp"

#include <optional>
#include <string>

namespace zolt {

// The variables that name the display the windows show on; nothing when unset.
struct DisplayFacts {
    std::optional<std::string> qpaPlatform{}; // QT_QPA_PLATFORM
    std::optional<std::string> display{};     // DISPLAY
    std::optional<std::string> waylandDisplay{};

    // This process's environment.
    [[nodiscard]] static DisplayFacts OfThisProcess();
};

// What the system answers when asked whether a display can be shown on.
class DisplayProbe {
public:
    DisplayProbe() = default;
    DisplayProbe(const DisplayProbe&) = default;
    DisplayProbe& operator=(const DisplayProbe&) = default;
    virtual ~DisplayProbe() = default;

    // Whether the X display of that DISPLAY value accepts a connection.
    [[nodiscard]] virtual bool XReachable(const std::string& display) const = 0;
    // Whether the Wayland display of that WAYLAND_DISPLAY value accepts one.
    [[nodiscard]] virtual bool WaylandReachable(const std::string& display) const = 0;
    // Whether the window toolkit's Wayland platform plugin is installed.
    [[nodiscard]] virtual bool WaylandPluginInstalled() const = 0;
};

// The running system. The toolkit looks for its plugins in qtPluginFolder
// (where it was installed), in programFolder and in the folders of
// QT_PLUGIN_PATH, so the Wayland plugin is looked for there too; the program
// judges its folder before (it runs from none others may add to).
class SystemDisplayProbe final : public DisplayProbe {
public:
    SystemDisplayProbe(const Walker& walker, std::string qtPluginFolder, std::string programFolder)
        : walker_(walker), qtPluginFolder_(std::move(qtPluginFolder)),
          programFolder_(std::move(programFolder)) {}

    [[nodiscard]] bool XReachable(const std::string& display) const override;
    [[nodiscard]] bool WaylandReachable(const std::string& display) const override;
    [[nodiscard]] bool WaylandPluginInstalled() const override;

private:
    const Walker& walker_;
    std::string qtPluginFolder_;
    std::string programFolder_;
};

} // namespace zolt
