#pragma once

#include "platform/DisplayFacts.hpp"

#include <string>

namespace zolt {

// Where the windows will show, decided before anything is started: a program
// that cannot show its window must start nothing.
struct UiDisplay {
    // The platform the window toolkit is told to use ("xcb", "wayland"), or
    // empty: the user's own QT_QPA_PLATFORM stands.
    std::string platform;
    // Empty when the windows can show; otherwise the one line for standard
    // error that names the display missing ("zolt: no display: ...").
    std::string problem;

    [[nodiscard]] bool Usable() const { return problem.empty(); }

    // An empty variable counts as unset.
    //
    // QT_QPA_PLATFORM set: the user chose the platform, and its ";"-separated
    // names are tried in order as the toolkit would: "xcb" needs a reachable
    // DISPLAY, a "wayland…" name a reachable WAYLAND_DISPLAY and the Wayland
    // plugin, and any other name (offscreen, vnc, eglfs …) needs neither, so
    // it is taken as it stands.
    //
    // Otherwise X wherever DISPLAY is reachable, Wayland sessions with
    // XWayland included (a Wayland client can neither place its window nor
    // keep it on top); else Wayland where WAYLAND_DISPLAY is reachable and
    // the plugin is installed; else no display.
    [[nodiscard]] static UiDisplay Choose(const DisplayFacts& facts, const DisplayProbe& probe);
};

} // namespace zolt
