/*
 * Runs UiDisplay::Choose over a table of environments and checks the platform it picks, or the
 * line it gives when no window can show. A case carries the variables, the answers of a pretend
 * system and the expected result; the test body turns the variables into DisplayFacts, puts the
 * answers behind a FakeProbe and compares what comes back. Which displays can be reached is thus
 * decided by the table, not by the machine running the test. A case whose platform and problem are
 * both empty is a success too: the user's QT_QPA_PLATFORM stands and nothing is chosen over it.
 */
#include "app/UiDisplay.hpp"

#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <set>
#include <string>

namespace zolt {
namespace {

// The variables a case sets (DisplayFacts, each unset unless given).
struct Variables {
    // nullopt is a variable that is not set, an empty string one that is set to nothing; the table
    // holds both, since they must give the same result. Designated initialisers in the cases have
    // to follow this order of declaration.
    std::optional<std::string> qpaPlatform{};
    std::optional<std::string> display{};
    std::optional<std::string> waylandDisplay{};
};

// What a system answers: the displays that accept a connection, the plugin.
struct Answers {
    // Names are matched whole: {":0"} accepts ":0" and refuses ":5". An empty set is a system
    // where no display of that kind answers.
    std::set<std::string> x{};
    std::set<std::string> wayland{};
    // Separate from the set above, because a compositor may answer while the plugin is missing,
    // and that needs a different problem line.
    bool waylandPlugin = false;
};

class FakeProbe final : public DisplayProbe {
public:
    // Keeps a reference, not a copy, so the answers must outlive the probe. In the test they
    // belong to the case, which outlasts the call.
    explicit FakeProbe(const Answers& answers) : answers_(answers) {}
    [[nodiscard]] bool XReachable(const std::string& display) const override {
        // An empty name gets no special treatment. EmptyValuesCountAsUnset puts "" in both sets,
        // so if Choose asked about an empty DISPLAY it would be told yes, and the case would fail.
        return answers_.x.contains(display);
    }
    [[nodiscard]] bool WaylandReachable(const std::string& display) const override {
        return answers_.wayland.contains(display);
    }
    [[nodiscard]] bool WaylandPluginInstalled() const override { return answers_.waylandPlugin; }

private:
    const Answers& answers_;
};

struct DisplayCase {
    const char* name;
    Variables variables;
    Answers answers;
    // The platform chosen, when the windows can show.
    const char* platform;
    // The line for standard error, when they cannot.
    const char* problem;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure
    // instead of its raw bytes.
    friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class UiDisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(UiDisplayTest, ChoosesThePlatformOrNamesTheMissingDisplay) {
    const DisplayCase& c = GetParam();
    // Filled by position from three values of one type, so the order must be that of DisplayFacts'
    // members; the compiler is unlikely to notice a swap.
    const DisplayFacts facts{c.variables.qpaPlatform, c.variables.display,
                             c.variables.waylandDisplay};
    const UiDisplay display = UiDisplay::Choose(facts, FakeProbe(c.answers));
    EXPECT_EQ(display.problem, c.problem);
    EXPECT_EQ(display.platform, c.platform);
    // Usable must follow the problem, not the platform: ForcedXcb expects an empty platform and is
    // still usable.
    EXPECT_EQ(display.Usable(), std::string(c.problem).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiDisplayTest,
    testing::Values(
        DisplayCase{
            "NothingSet", {}, {}, "", "zolt: no display: DISPLAY and WAYLAND_DISPLAY are not set"},
        DisplayCase{"EmptyValuesCountAsUnset",
                    {.display = "", .waylandDisplay = ""},
                    {.x = {""}, .wayland = {""}, .waylandPlugin = true},
                    "",
                    "zolt: no display: DISPLAY and WAYLAND_DISPLAY are not set"},
        DisplayCase{"X", {.display = ":0"}, {.x = {":0"}}, "xcb", ""},
        DisplayCase{"XUnreachable",
                    {.display = ":5"},
                    {},
                    "",
                    "zolt: no display: cannot reach the X display \":5\" (DISPLAY); "
                    "WAYLAND_DISPLAY is not set"},
        // A Wayland client can neither place its window nor keep it on top.
        DisplayCase{"WaylandWithXWayland",
                    {.display = ":1", .waylandDisplay = "wayland-0"},
                    {.x = {":1"}, .wayland = {"wayland-0"}, .waylandPlugin = true},
                    "xcb",
                    ""},
        DisplayCase{"WaylandOnly",
                    {.waylandDisplay = "wayland-0"},
                    {.wayland = {"wayland-0"}, .waylandPlugin = true},
                    "wayland",
                    ""},
        DisplayCase{"WaylandWhereXIsUnreachable",
                    {.display = ":5", .waylandDisplay = "wayland-0"},
                    {.wayland = {"wayland-0"}, .waylandPlugin = true},
                    "wayland",
                    ""},
        DisplayCase{"WaylandOnlyWithoutACompositor",
                    {.waylandDisplay = "wayland-0"},
                    {.waylandPlugin = true},
                    "",
                    "zolt: no display: DISPLAY is not set; cannot reach the Wayland display "
                    "\"wayland-0\" (WAYLAND_DISPLAY)"},
        DisplayCase{"WaylandOnlyWithoutThePlugin",
                    {.waylandDisplay = "wayland-0"},
                    {.wayland = {"wayland-0"}},
                    "",
                    "zolt: no display: DISPLAY is not set; the Wayland display \"wayland-0\" "
                    "(WAYLAND_DISPLAY) needs Qt's Wayland plugin (package qt6-wayland)"},
        DisplayCase{"NeitherReachable",
                    {.display = "localhost:10.0", .waylandDisplay = "/tmp/w"},
                    {},
                    "",
                    "zolt: no display: cannot reach the X display \"localhost:10.0\" (DISPLAY); "
                    "cannot reach the Wayland display \"/tmp/w\" (WAYLAND_DISPLAY)"},
        DisplayCase{"ControlBytesStayOffTheLine",
                    {.display = ":5\n\x1b[2J"},
                    {},
                    "",
                    "zolt: no display: cannot reach the X display \":5??[2J\" (DISPLAY); "
                    "WAYLAND_DISPLAY is not set"},
        // The user's platform stands; only what it needs is asked for.
        DisplayCase{"ForcedOffscreenNeedsNoDisplay", {.qpaPlatform = "offscreen"}, {}, "", ""},
        DisplayCase{"ForcedEmptyCountsAsUnset",
                    {.qpaPlatform = "", .display = ":0"},
                    {.x = {":0"}},
                    "xcb",
                    ""},
        DisplayCase{"ForcedXcb", {.qpaPlatform = "xcb", .display = ":0"}, {.x = {":0"}}, "", ""},
        DisplayCase{"ForcedXcbWithOptions",
                    {.qpaPlatform = "xcb:nograb", .display = ":0"},
                    {.x = {":0"}},
                    "",
                    ""},
        DisplayCase{"ForcedXcbWithoutDisplay",
                    {.qpaPlatform = "xcb", .waylandDisplay = "wayland-0"},
                    {.wayland = {"wayland-0"}, .waylandPlugin = true},
                    "",
                    "zolt: no display for QT_QPA_PLATFORM=\"xcb\": DISPLAY is not set"},
        DisplayCase{"ForcedWaylandWithoutThePlugin",
                    {.qpaPlatform = "wayland", .display = ":0", .waylandDisplay = "w"},
                    {.x = {":0"}, .wayland = {"w"}},
                    "",
                    "zolt: no display for QT_QPA_PLATFORM=\"wayland\": the Wayland display \"w\" "
                    "(WAYLAND_DISPLAY) needs Qt's Wayland plugin (package qt6-wayland)"},
        DisplayCase{"ForcedListFallsBackToX",
                    {.qpaPlatform = "wayland;xcb", .display = ":0", .waylandDisplay = "w"},
                    {.x = {":0"}},
                    "",
                    ""},
        DisplayCase{"ForcedListWithNeither",
                    {.qpaPlatform = "wayland-egl;xcb"},
                    {},
                    "",
                    "zolt: no display for QT_QPA_PLATFORM=\"wayland-egl;xcb\": DISPLAY is not set; "
                    "WAYLAND_DISPLAY is not set"}),
    test::CaseName{});

} // namespace
} // namespace zolt
