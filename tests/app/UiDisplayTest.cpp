/*
 * Checks which window platform is chosen from the environment and the displays that answer, and
 * the exact message when no display will do. Each row describes an invented system, which is
 * handed to the chooser as callbacks, so the outcome does not depend on the machine running the
 * tests. One parameterized test then compares platform, message and usability. The rows go from
 * the automatic choice to platforms forced through QT_QPA_PLATFORM.
 */
#include "app/UiDisplay.hpp"

#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace zolt {
namespace {

// What a system reports: its variables, the displays that answer, the plugin.
struct Facts {
    // A name absent from the map is an unset variable, which is distinct from one present with an
    // empty value. Rows set these members with designated initializers, which must follow the
    // declaration order.
    std::map<std::string, std::string> environment{};
    // Matched as whole strings: a display that a row names in the environment but not here is
    // unreachable, like ":5" in XUnreachable.
    std::set<std::string> xAnswers{};
    std::set<std::string> waylandAnswers{};
    // Independent of waylandAnswers, because an answering compositor without the plugin gives a
    // different message from a plugin without a compositor.
    bool waylandPlugin = false;

    // The callbacks capture this rather than copies, so the Facts must outlive the returned value.
    // They are given by position, and the two display checks have the same signature: swapping
    // them would still compile but test the wrong display.
    [[nodiscard]] DisplayFacts Host() const {
        return DisplayFacts{
            [this](const char* name) -> std::optional<std::string> {
                const auto it = environment.find(name);
                // Unset comes back as no value and an empty variable as an empty string, leaving
                // it to the chooser to treat both alike. The explicit optional is needed because
                // nullopt and a plain string have no common type for the conditional.
                return it == environment.end() ? std::nullopt
                                               : std::optional<std::string>(it->second);
            },
            [this](const std::string& display) { return xAnswers.contains(display); },
            [this](const std::string& display) { return waylandAnswers.contains(display); },
            [this] { return waylandPlugin; },
        };
    }
};

// Filled by position with no defaults for the expectations, so a row spells out both. They are
// neighbours of the same type, and exchanging them would compile.
struct DisplayCase {
    const char* name;
    Facts facts;
    // The platform chosen, when the windows can show.
    const char* platform;
    // The line for standard error, when they cannot.
    const char* problem;
    // Shows the row's name in failure output instead of the bytes of its maps and pointers.
    friend void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.name; }
};

class UiDisplayTest : public testing::TestWithParam<DisplayCase> {};

TEST_P(UiDisplayTest, ChoosesThePlatformOrNamesTheMissingDisplay) {
    const DisplayCase& c = GetParam();
    // The callbacks live only for this statement, while the facts they point to belong to the test
    // parameter, which outlasts the test body.
    const UiDisplay display = UiDisplay::Choose(c.facts.Host());
    EXPECT_EQ(display.problem, c.problem);
    EXPECT_EQ(display.platform, c.platform);
    // The expected flag is derived from the row's message, so a row cannot contradict itself.
    // Usability hangs on the message alone, not on a platform having been named.
    EXPECT_EQ(display.Usable(), std::string(c.problem).empty());
}

// X wins whenever it answers: WaylandWithXWayland has both and expects xcb. Wayland is taken when
// X is unset or unreachable, and needs both an answering compositor and the plugin. A forced
// platform gets no such fallback: forced xcb fails without DISPLAY although wayland-0 answers. A
// forced list passes when one entry can work, so "wayland;xcb" is accepted through ":0" alone, and
// "xcb:nograb" is judged as xcb. The last argument generates the test names, which GoogleTest
// requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(
    Cases, UiDisplayTest,
    testing::Values(
        DisplayCase{
            "NothingSet", {}, "", "zolt: no display: DISPLAY and WAYLAND_DISPLAY are not set"},
        DisplayCase{"EmptyValuesCountAsUnset",
                    {.environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                     .xAnswers = {""},
                     .waylandAnswers = {""},
                     .waylandPlugin = true},
                    "",
                    "zolt: no display: DISPLAY and WAYLAND_DISPLAY are not set"},
        DisplayCase{"X", {.environment = {{"DISPLAY", ":0"}}, .xAnswers = {":0"}}, "xcb", ""},
        DisplayCase{"XUnreachable",
                    {.environment = {{"DISPLAY", ":5"}}},
                    "",
                    "zolt: no display: cannot reach the X display \":5\" (DISPLAY); "
                    "WAYLAND_DISPLAY is not set"},
        // A Wayland client can neither place its window nor keep it on top.
        DisplayCase{"WaylandWithXWayland",
                    {.environment = {{"DISPLAY", ":1"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                     .xAnswers = {":1"},
                     .waylandAnswers = {"wayland-0"},
                     .waylandPlugin = true},
                    "xcb",
                    ""},
        DisplayCase{"WaylandOnly",
                    {.environment = {{"WAYLAND_DISPLAY", "wayland-0"}},
                     .waylandAnswers = {"wayland-0"},
                     .waylandPlugin = true},
                    "wayland",
                    ""},
        DisplayCase{"WaylandWhereXIsUnreachable",
                    {.environment = {{"DISPLAY", ":5"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                     .waylandAnswers = {"wayland-0"},
                     .waylandPlugin = true},
                    "wayland",
                    ""},
        DisplayCase{"WaylandOnlyWithoutACompositor",
                    {.environment = {{"WAYLAND_DISPLAY", "wayland-0"}}, .waylandPlugin = true},
                    "",
                    "zolt: no display: DISPLAY is not set; cannot reach the Wayland display "
                    "\"wayland-0\" (WAYLAND_DISPLAY)"},
        DisplayCase{
            "WaylandOnlyWithoutThePlugin",
            {.environment = {{"WAYLAND_DISPLAY", "wayland-0"}}, .waylandAnswers = {"wayland-0"}},
            "",
            "zolt: no display: DISPLAY is not set; the Wayland display \"wayland-0\" "
            "(WAYLAND_DISPLAY) needs Qt's Wayland plugin (package qt6-wayland)"},
        DisplayCase{"NeitherReachable",
                    {.environment = {{"DISPLAY", "localhost:10.0"}, {"WAYLAND_DISPLAY", "/tmp/w"}}},
                    "",
                    "zolt: no display: cannot reach the X display \"localhost:10.0\" (DISPLAY); "
                    "cannot reach the Wayland display \"/tmp/w\" (WAYLAND_DISPLAY)"},
        DisplayCase{"ControlBytesStayOffTheLine",
                    {.environment = {{"DISPLAY", ":5\n\x1b[2J"}}},
                    "",
                    "zolt: no display: cannot reach the X display \":5??[2J\" (DISPLAY); "
                    "WAYLAND_DISPLAY is not set"},
        // The user's platform stands; only what it needs is asked for.
        DisplayCase{"ForcedOffscreenNeedsNoDisplay",
                    {.environment = {{"QT_QPA_PLATFORM", "offscreen"}}},
                    "",
                    ""},
        DisplayCase{
            "ForcedEmptyCountsAsUnset",
            {.environment = {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":0"}}, .xAnswers = {":0"}},
            "xcb",
            ""},
        DisplayCase{
            "ForcedXcb",
            {.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, .xAnswers = {":0"}},
            "",
            ""},
        DisplayCase{"ForcedXcbWithOptions",
                    {.environment = {{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":0"}},
                     .xAnswers = {":0"}},
                    "",
                    ""},
        DisplayCase{"ForcedXcbWithoutDisplay",
                    {.environment = {{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}},
                     .waylandAnswers = {"wayland-0"},
                     .waylandPlugin = true},
                    "",
                    "zolt: no display for QT_QPA_PLATFORM=\"xcb\": DISPLAY is not set"},
        DisplayCase{"ForcedWaylandWithoutThePlugin",
                    {.environment = {{"QT_QPA_PLATFORM", "wayland"},
                                     {"DISPLAY", ":0"},
                                     {"WAYLAND_DISPLAY", "w"}},
                     .xAnswers = {":0"},
                     .waylandAnswers = {"w"}},
                    "",
                    "zolt: no display for QT_QPA_PLATFORM=\"wayland\": the Wayland display \"w\" "
                    "(WAYLAND_DISPLAY) needs Qt's Wayland plugin (package qt6-wayland)"},
        DisplayCase{"ForcedListFallsBackToX",
                    {.environment = {{"QT_QPA_PLATFORM", "wayland;xcb"},
                                     {"DISPLAY", ":0"},
                                     {"WAYLAND_DISPLAY", "w"}},
                     .xAnswers = {":0"}},
                    "",
                    ""},
        DisplayCase{"ForcedListWithNeither",
                    {.environment = {{"QT_QPA_PLATFORM", "wayland-egl;xcb"}}},
                    "",
                    "zolt: no display for QT_QPA_PLATFORM=\"wayland-egl;xcb\": DISPLAY is not set; "
                    "WAYLAND_DISPLAY is not set"}),
    test::CaseName{});

} // namespace
} // namespace zolt
