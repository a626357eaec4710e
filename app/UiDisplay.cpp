/*
 * Picks the window platform from the display variables, or words the one line that says why none
 * will do. Choose makes one Displays for the call, and both the forced and the default path ask it
 * what works. Its answers come from the probe on demand and are kept, so the problem line is
 * worded from the same answers that ruled the displays out.
 */
#include "app/UiDisplay.hpp"

#include "app/ProblemLine.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace zolt {

namespace {

constexpr std::string_view kProblemPrefix = "zolt: no display";

// The variable's value, nothing when it is unset or empty.
std::optional<std::string> Set(const std::optional<std::string>& value) {
    return value && !value->empty() ? value : std::nullopt;
}

// What the toolkit would find for one kind of display, once asked.
class Displays {
public:
    Displays(const DisplayFacts& facts, const DisplayProbe& probe)
        : probe_(probe), x_(Set(facts.display)), wayland_(Set(facts.waylandDisplay)) {}

    bool XWorks() {
        // An unset DISPLAY is stored as false without asking the probe; either way a second "xcb"
        // in the list costs no new look.
        if (!xReachable_) {
            xReachable_ = x_ && probe_.XReachable(*x_);
        }
        return *xReachable_;
    }

    bool WaylandWorks() {
        if (!waylandReachable_) {
            waylandReachable_ = wayland_ && probe_.WaylandReachable(*wayland_);
        }
        // The plugin is looked for only once the display is reachable, so plugin_ holds a value
        // whenever the return below reads it.
        if (*waylandReachable_ && !plugin_) {
            plugin_ = probe_.WaylandPluginInstalled();
        }
        return *waylandReachable_ && *plugin_;
    }

    [[nodiscard]] bool AnySet() const { return x_ || wayland_; }

    [[nodiscard]] std::string XProblem() const {
        return x_ ? "cannot reach the X display " + Printable(*x_) + " (DISPLAY)"
                  : std::string("DISPLAY is not set");
    }

    [[nodiscard]] std::string WaylandProblem() const {
        if (!wayland_) {
            return "WAYLAND_DISPLAY is not set";
        }
        const std::string named = "the Wayland display " + Printable(*wayland_);
        // Relies on WaylandWorks having returned false first: a reachable display can then only
        // lack the plugin.
        if (waylandReachable_.value_or(false)) {
            return named + " (WAYLAND_DISPLAY) needs Qt's Wayland plugin (package qt6-wayland)";
        }
        return "cannot reach " + named + " (WAYLAND_DISPLAY)";
    }

private:
    const DisplayProbe& probe_;
    std::optional<std::string> x_;
    std::optional<std::string> wayland_;
    std::optional<bool> xReachable_;
    std::optional<bool> waylandReachable_;
    std::optional<bool> plugin_;
};

// The parts are views into text, which must outlive them. Empty parts are kept: "xcb;;wayland"
// gives "xcb", "" and "wayland", and an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(at + 1);
    }
}

UiDisplay Forced(const std::string& platforms, Displays& displays) {
    bool needsX = false;
    bool needsWayland = false;
    for (const std::string_view entry : Split(platforms, ';')) {
        // A name may carry options after ":" ("xcb:nograb").
        const std::string_view name = entry.substr(0, entry.find(':'));
        if (name.empty()) {
            continue;
        }
        if (name == "xcb") {
            needsX = true;
            if (displays.XWorks()) {
                return {};
            }
        } else if (name.starts_with("wayland")) {
            needsWayland = true;
            if (displays.WaylandWorks()) {
                return {};
            }
        } else {
            // Ends the search even after failures: "xcb;offscreen" with X unreachable is usable.
            return {};
        }
    }
    std::string problem =
        std::string(kProblemPrefix) + " for QT_QPA_PLATFORM=" + Printable(platforms);
    // The first reason follows ": " and a second "; ", X before Wayland whatever the order in the
    // list.
    std::string_view separator = ": ";
    if (needsX) {
        problem.append(separator).append(displays.XProblem());
        separator = "; ";
    }
    if (needsWayland) {
        problem.append(separator).append(displays.WaylandProblem());
    }
    return {{}, problem};
}

} // namespace

UiDisplay UiDisplay::Choose(const DisplayFacts& facts, const DisplayProbe& probe) {
    Displays displays(facts, probe);
    if (const std::optional<std::string> forced = Set(facts.qpaPlatform)) {
        return Forced(*forced, displays);
    }
    if (displays.XWorks()) {
        return {"xcb", {}};
    }
    if (displays.WaylandWorks()) {
        return {"wayland", {}};
    }
    if (!displays.AnySet()) {
        return {{}, std::string(kProblemPrefix) + ": DISPLAY and WAYLAND_DISPLAY are not set"};
    }
    // At least one variable is set here, yet both reasons are given: an unreachable DISPLAY alone
    // also reports that WAYLAND_DISPLAY is not set.
    return {{},
            std::string(kProblemPrefix) + ": " + displays.XProblem() + "; " +
                displays.WaylandProblem()};
}

} // namespace zolt
