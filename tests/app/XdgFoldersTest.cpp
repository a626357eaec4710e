/*
 * Checks which folders named by the XDG variables, or used as their defaults, make
 * XdgFolders::Problem refuse to run, and how its line reads. ProblemWith is the path both suites
 * take: it builds a fresh in-memory tree from kTree and a case's extra items, fills XdgFacts and
 * returns the line, empty when nothing is wrong. The first suite crosses each variable with each
 * kind of folder and checks parts of the line; the second covers defaults, lists and the exact
 * wording. Owners, modes and groups in the tree decide the results, so a change to kTree can alter
 * cases in both.
 */
#include "app/XdgFolders.hpp"

#include "support/MemoryTree.hpp"
#include "support/TestNames.hpp"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zolt {
namespace {

using test::MemoryTree;

// Must differ from root's 0 and from MemoryTree::kUser, or the folders of "another user" would
// count as trusted ones.
constexpr uid_t kOther = 2000;
// Must not be the user's private group: /srv/team and /home/u/shared have the same mode, 0775, and
// the group is what gets the first refused and the second accepted.
constexpr gid_t kTeam = 50;

// One entry of the tree: a folder (path ends with "/"), or a link to target.
struct Item {
    const char* path;
    // Owner, mode and, where given, group, in that order.
    Ownership ownership;
    // Null for a folder; Build takes any other value as the sign of a link.
    const char* target = nullptr;
};

// A home whose default folders are the user's own, the system's folders
// root's, and beside them folders of each kind a variable may name.
const std::vector<Item> kTree{
    {"/home/u/", {MemoryTree::kUser, 0755}},
    {"/home/u/.config/", {MemoryTree::kUser, 0700}},
    {"/home/u/.local/share/", {MemoryTree::kUser, 0700}},
    {"/home/u/.local/state/", {MemoryTree::kUser, 0700}},
    {"/home/u/.cache/", {MemoryTree::kUser, 0700}},
    {"/home/u/own/", {MemoryTree::kUser, 0700}},
    // Group write of the user's private group is the user's own (umask 002).
    {"/home/u/shared/", {MemoryTree::kUser, 0775, MemoryTree::kUserGroup}},
    {"/etc/xdg/", {0, 0755}},
    {"/usr/local/share/", {0, 0755}},
    {"/usr/share/", {0, 0755}},
    {"/tmp/", {0, 01777}},
    {"/tmp/u/", {MemoryTree::kUser, 0700}},
    // Another user's link in the sticky folder, to a folder of the user's.
    {"/tmp/planted", {kOther, 0777}, "/home/u/own"},
    {"/srv/theirs/", {kOther, 0755}},
    {"/srv/open/", {0, 0777}},
    {"/srv/team/", {0, 0775, kTeam}},
};

// Adds the items in order, and ProblemWith calls it twice on one tree. Cases that list a path of
// kTree again, such as /home/u/.config/ owned by kOther, count on the later entry replacing the
// earlier one.
void Build(MemoryTree& tree, const std::vector<Item>& items) {
    for (const Item& item : items) {
        if (item.target != nullptr) {
            tree.AddLink(item.path, item.target, item.ownership);
        } else {
            tree.Add(item.path, item.ownership);
        }
    }
}

using Member = std::optional<std::string> XdgFacts::*;

struct Variable {
    const char* name;
    // A pointer to member, so that one test body can set whichever field of XdgFacts the case is
    // about.
    Member member;
};

// The name must be that of the variable its member stands for: the test sets the member and then
// looks for the name in the line, so a wrong pair fails on the refused folders.
const std::vector<Variable> kVariables{
    {"XDG_CONFIG_HOME", &XdgFacts::configHome}, {"XDG_CONFIG_DIRS", &XdgFacts::configDirs},
    {"XDG_DATA_HOME", &XdgFacts::dataHome},     {"XDG_DATA_DIRS", &XdgFacts::dataDirs},
    {"XDG_CACHE_HOME", &XdgFacts::cacheHome},   {"XDG_STATE_HOME", &XdgFacts::stateHome},
    {"XDG_RUNTIME_DIR", &XdgFacts::runtimeDir},
};

// The problem with the environment of the user of kTree (and extra): HOME
// /home/u, the variables set as given, the others unset.
std::string ProblemWith(const std::vector<std::pair<Member, std::string>>& set,
                        const std::vector<Item>& extra = {},
                        std::optional<std::string> home = "/home/u") {
    // A new tree for each call, so one case's extra items cannot leak into another. They go in
    // after kTree, which lets them override it.
    MemoryTree tree(MemoryTree::Style::Posix);
    Build(tree, kTree);
    Build(tree, extra);
    XdgFacts facts;
    facts.home = std::move(home);
    for (const auto& [member, value] : set) {
        // An empty string is stored as a value, not turned into nullopt; treating it as unset is
        // left to the code under test, which AnEmptyValueIsUnset checks.
        facts.*member = value;
    }
    return XdgFolders::Problem(facts, tree, tree.User());
}

// The end of the line, from the colon after the folder or variable on. The tests compare it word
// for word, so a change to the program's wording must be made here and in the whole lines of the
// table below.
constexpr const char* kOthersAdd = ": users other than you and root may add files there, and its "
                                   "window toolkit and the programs it starts would read them";
constexpr const char* kNotFull = ": not a full path, so its window toolkit and the programs it "
                                 "starts would read it in whatever folder they run in";

// What a variable may name, the same for each of them.
struct Folder {
    const char* name;
    const char* value;
    // Nothing: no problem; otherwise why the line refuses it.
    const char* refused;
    // The parameter is a tuple, which GoogleTest prints element by element; this makes the
    // folder's part readable.
    friend void PrintTo(const Folder& c, std::ostream* os) { *os << c.name; }
};

class XdgVariableTest : public testing::TestWithParam<std::tuple<Variable, Folder>> {};

TEST_P(XdgVariableTest, RefusesAFolderOthersCouldFillNamingTheVariable) {
    const auto& [variable, folder] = GetParam();
    // Just this variable is set. The others fall back to defaults that kTree keeps in order, so a
    // refusal can come from this value alone.
    const std::string line = ProblemWith({{variable.member, folder.value}});
    if (folder.refused == nullptr) {
        EXPECT_EQ(line, "");
        return;
    }
    // The line is checked in parts, since its middle changes with the variable: the fixed start,
    // the reason at the end, then the name and the value.
    EXPECT_TRUE(line.starts_with("zolt: will not run with ")) << line;
    EXPECT_TRUE(line.ends_with(folder.refused)) << line;
    EXPECT_NE(line.find(variable.name), std::string::npos) << line;
    // The closing colon and space make sure the value is quoted whole: "=/srv/open: " is not found
    // in a line about "/srv/open/absent".
    EXPECT_NE(line.find(std::string("=") + folder.value + ": "), std::string::npos) << line;
}

// Seven variables by twelve folders give 84 tests. A folder that does not exist is judged by where
// it would be made: /home/u/absent passes because /home/u is the user's with mode 0755, while
// /srv/open/absent is refused because /srv/open has 0777. /tmp/u passes below a sticky folder
// because the user already owns it.
INSTANTIATE_TEST_SUITE_P(
    Folders, XdgVariableTest,
    testing::Combine(
        testing::ValuesIn(kVariables),
        testing::Values(Folder{"OwnFolder", "/home/u/own", nullptr},
                        Folder{"OwnFolderBelowASticky", "/tmp/u", nullptr},
                        Folder{"WritableByThePrivateGroup", "/home/u/shared", nullptr},
                        Folder{"AnotherUsersFolder", "/srv/theirs", kOthersAdd},
                        Folder{"OthersMayWrite", "/srv/open", kOthersAdd},
                        Folder{"ASharedGroupMayWrite", "/srv/team", kOthersAdd},
                        Folder{"StickyAndOpenToAll", "/tmp", kOthersAdd},
                        // Nobody else can make it where nobody else may add a name.
                        Folder{"MissingInAClosedFolder", "/home/u/absent", nullptr},
                        Folder{"MissingInAnOpenFolder", "/srv/open/absent", kOthersAdd},
                        Folder{"MissingInASticky", "/tmp/absent", kOthersAdd},
                        // Its owner may point it anywhere, whatever it leads to now.
                        Folder{"AnotherUsersLinkInASticky", "/tmp/planted", kOthersAdd},
                        Folder{"Relative", "own", kNotFull})),
    [](const testing::TestParamInfo<std::tuple<Variable, Folder>>& info) {
        // Gives names such as XDG_DATA_HOME_Relative. GoogleTest accepts only letters, digits and
        // underscores here and needs each name to be unique, so folder names must not repeat.
        return std::string(std::get<Variable>(info.param).name) + "_" +
               std::get<Folder>(info.param).name;
    });

// Defaults, lists and the form of the line.
struct EnvironmentCase {
    const char* name;
    std::vector<std::pair<Member, std::string>> set;
    // Added after kTree: a path already there gets a new owner or mode for this case.
    std::vector<Item> extra;
    // nullopt leaves HOME unset, so the defaults that lie below it have nothing to start from.
    std::optional<std::string> home;
    // Empty: no problem. Otherwise the line, or, unless whole, what it names.
    const char* problem;
    // Cases that stop at the problem leave this false and are matched by the start of the line.
    bool whole = false;
    friend void PrintTo(const EnvironmentCase& c, std::ostream* os) { *os << c.name; }
};

class XdgEnvironmentTest : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(XdgEnvironmentTest, JudgesEachFolderAsSetOrAsItsDefault) {
    const EnvironmentCase& c = GetParam();
    const std::string line = ProblemWith(c.set, c.extra, c.home);
    // An empty problem has to be compared whole: in the other branch it would leave just the fixed
    // start to match, and so demand a refusal where none is expected.
    if (c.whole || std::string_view(c.problem).empty()) {
        EXPECT_EQ(line, c.problem);
    } else {
        // The problem continues the fixed start, so "/etc/xdg (XDG_CONFIG_DIRS is not set)" leaves
        // the reason after it unchecked.
        EXPECT_TRUE(line.starts_with(std::string("zolt: will not run with ") + c.problem)) << line;
    }
}

// The line names a folder in three ways: a default as "folder (VARIABLE is not set)", a single
// value as "VARIABLE=value", a list entry as "entry in VARIABLE=list". In
// "/usr/local/share:/srv/open:/usr/share" the first entry passes and the second has mode 0777, so
// /srv/open is named and the list quoted in full. TheFirstProblemIsNamed sets the runtime folder
// before the config one yet expects the config one, so the order is that of the check, not of the
// case.
INSTANTIATE_TEST_SUITE_P(
    Cases, XdgEnvironmentTest,
    testing::Values(
        EnvironmentCase{"DefaultsOfAnOrdinaryHome", {}, {}, "/home/u", ""},
        EnvironmentCase{"ConfigHomeDefaultOfAnotherUser",
                        {},
                        {{"/home/u/.config/", {kOther, 0755}}},
                        "/home/u",
                        "zolt: will not run with /home/u/.config (XDG_CONFIG_HOME is not set): "
                        "users other than you and root may add files there, and its window "
                        "toolkit and the programs it starts would read them",
                        true},
        EnvironmentCase{"AnEmptyValueIsUnset",
                        {{&XdgFacts::configHome, ""}},
                        {{"/home/u/.config/", {kOther, 0755}}},
                        "/home/u",
                        "/home/u/.config (XDG_CONFIG_HOME is not set)"},
        EnvironmentCase{"DataHomeDefaultOthersMayWrite",
                        {},
                        {{"/home/u/.local/share/", {MemoryTree::kUser, 0777}}},
                        "/home/u",
                        "/home/u/.local/share (XDG_DATA_HOME is not set)"},
        EnvironmentCase{"CacheHomeDefaultSticky",
                        {},
                        {{"/home/u/.cache/", {0, 01777}}},
                        "/home/u",
                        "/home/u/.cache (XDG_CACHE_HOME is not set)"},
        EnvironmentCase{"StateHomeDefaultOfAnotherUser",
                        {},
                        {{"/home/u/.local/state/", {kOther, 0700}}},
                        "/home/u",
                        "/home/u/.local/state (XDG_STATE_HOME is not set)"},
        EnvironmentCase{"ConfigDirsDefaultOthersMayWrite",
                        {},
                        {{"/etc/xdg/", {0, 0777}}},
                        "/home/u",
                        "/etc/xdg (XDG_CONFIG_DIRS is not set)"},
        EnvironmentCase{"DataDirsDefaultEntryOfAnotherUser",
                        {},
                        {{"/usr/share/", {kOther, 0755}}},
                        "/home/u",
                        "/usr/share (XDG_DATA_DIRS is not set)"},
        // The defaults under a HOME that is no full path name no folder.
        EnvironmentCase{"RelativeHome", {}, {}, "home/u", ""},
        EnvironmentCase{"NoHome", {}, {}, std::nullopt, ""},
        EnvironmentCase{"OneEntryOfAListOthersMayWrite",
                        {{&XdgFacts::dataDirs, "/usr/local/share:/srv/open:/usr/share"}},
                        {},
                        "/home/u",
                        "zolt: will not run with /srv/open in "
                        "XDG_DATA_DIRS=/usr/local/share:/srv/open:/usr/share: users other than "
                        "you and root may add files there, and its window toolkit and the programs "
                        "it starts would read them",
                        true},
        EnvironmentCase{"OneEntryOfAListRelative",
                        {{&XdgFacts::configDirs, "/etc/xdg:xdg"}},
                        {},
                        "/home/u",
                        "zolt: will not run with xdg in XDG_CONFIG_DIRS=/etc/xdg:xdg: not a "
                        "full path, so its window toolkit and the programs it starts would read it "
                        "in whatever folder they run in",
                        true},
        // Readers pass an empty entry over: it names no folder.
        EnvironmentCase{
            "EmptyEntriesOfAList", {{&XdgFacts::configDirs, ":/etc/xdg::"}}, {}, "/home/u", ""},
        EnvironmentCase{"ControlBytesStayOffTheLine",
                        {{&XdgFacts::cacheHome, "/tmp/\n\x1b[2J"}},
                        {},
                        "/home/u",
                        "XDG_CACHE_HOME=/tmp/??[2J"},
        // The first folder that fails is the one named.
        EnvironmentCase{"TheFirstProblemIsNamed",
                        {{&XdgFacts::runtimeDir, "/tmp"}, {&XdgFacts::configHome, "/srv/open"}},
                        {},
                        "/home/u",
                        "XDG_CONFIG_HOME=/srv/open"}),
    test::CaseName{});

} // namespace
} // namespace zolt
