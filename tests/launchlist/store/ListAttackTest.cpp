// Attacks on the list and the folders on its way, each on a real tree made
// as two users and run in a child process as the asker (root without its
// file-permission overrides, or an ordinary user), owners relative to the
// asker. Each row runs a start (count, draw, or a first run's store over an
// empty search) or the dialog (load, add an entry, OK) through the real
// classes, and says what must be chosen, read or started, and what must
// never be written. Races are driven through the walker every look at the
// list goes through: where each step is checked and what passed is opened.
#include "launchlist/edit/ListEditor.hpp"
#include "launchlist/start/StartMessages.hpp"
#include "launchlist/start/Startup.hpp"
#include "launchlist/start/StartupOutcome.hpp"
#include "launchlist/store/Error.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "launchlist/store/SettingsLocation.hpp"
#include "launchlist/store/Texts.hpp"
#include "platform/LocaleCollator.hpp"
#include "support/MemoryTree.hpp"
#include "support/RealTree.hpp"
#include "support/RecordingLauncher.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/WatchingWalker.hpp"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <optional>
#include <ostream>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace zolt {
namespace {

using Kind = SettingsLocation::Kind;
using test::Asker;
using test::RealItem;
using test::Who;
using enum test::ItemKind;

enum class Act {
    Start,  // a start: the count, then the drawn entry, or a first run's store
    Dialog, // the dialog: load, add "/added", OK
};

// The error the act ends with.
enum class Says { Nothing, ListError, Refused, Untrusted, Unreadable, NotAFile };

// What someone does to the tree while the act runs, and when: after the
// act's walk number `walk` of the list's path returns, while that walk passes
// the folder named `passing`, or while the dialog is open. A start walks the
// list's path once to choose it, which is also the walk its count and drawn
// entry are read from (1), and on a first run once more to store (2); the
// dialog after the choice (1) once to load (2), then on OK to store (3).
enum class When { Never, AfterWalk, WhilePassing, WhileOpen };
enum class Does {
    Exchange, // swaps the names a and b
    Link,     // puts a link to b at a
    List,     // puts a list of the asker's naming b at a
};
struct Race {
    When when = When::Never;
    int walk = 0;
    const char* passing = "";
    Does does = Does::Exchange;
    const char* a = "";
    const char* b = "";
};

struct AttackCase {
    const char* name;
    std::vector<RealItem> tree;
    // Files of the tree that hold a list, and the one entry each lists.
    std::map<std::string, std::string> lists;
    Act act;
    Kind kind;
    const char* path; // the list chosen, below the tree's root
    const char* seen; // what the start starts or the dialog loads first ("" for nothing)
    Says says;
    // Paths that must be exactly as built afterwards (or still missing).
    std::vector<std::string> untouched{};
    // Paths that must hold these bytes afterwards (links followed).
    std::map<std::string, std::string> holds{};
    Race race{};
    const char* configHome = "cfg";
    // Folders the act must have made, private.
    std::vector<std::string> madePrivate{};
    const char* program = "app/zolt";
};

void PrintTo(const AttackCase& c, std::ostream* os) {
    *os << c.name;
}

// What is at path, for telling that nothing changed: the bytes of a file, the
// target of a link, or the kind of anything else.
std::string StateOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return "(missing)";
    }
    if (S_ISLNK(st.st_mode)) {
        return "link to " + std::filesystem::read_symlink(path).string();
    }
    if (S_ISREG(st.st_mode)) {
        return test::ReadBytes(path);
    }
    return S_ISDIR(st.st_mode) ? "(folder)" : "(other)";
}

// The act of c as the asker, in a child process: its exit status, 0 when
// all went as c says.
int RunAct(const AttackCase& c, Asker asker, const std::string& root) {
    if (!test::BecomeAsker(asker)) {
        return 2;
    }
    const TextRules rules = TextRules::Posix();
    const auto raceNow = [&] {
        const std::string a = root + c.race.a;
        const std::string moved = a + ".racing";
        bool done = false;
        switch (c.race.does) {
        case Does::Exchange:
            done = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, (root + c.race.b).c_str(),
                               RENAME_EXCHANGE) == 0;
            break;
        case Does::Link:
            done =
                ::symlink(c.race.b, moved.c_str()) == 0 && ::rename(moved.c_str(), a.c_str()) == 0;
            break;
        case Does::List:
            test::WriteBytes(moved, test::IniWith({c.race.b}));
            done = ::rename(moved.c_str(), a.c_str()) == 0;
            break;
        }
        if (!done) {
            std::cerr << "the race could not run\n";
            std::_Exit(4);
        }
    };
    const std::string expected = root + c.path;
    // Every walk goes through the system's walk; the race runs on the walks
    // of the list's path.
    test::WatchingWalker walker(test::Files(), expected);
    bool raced = false;
    const auto raceOnce = [&] {
        if (!std::exchange(raced, true)) {
            raceNow();
        }
    };
    if (c.race.when == When::WhilePassing) {
        walker.passing = [&](int walk, const StepFacts& passed) {
            if (walk == c.race.walk && passed.name == c.race.passing) {
                raceOnce();
            }
        };
    } else if (c.race.when == When::AfterWalk) {
        walker.after = [&](int walk) {
            if (walk == c.race.walk) {
                raceOnce();
            }
        };
    }
    SettingsFacts facts;
    facts.configHome = root + c.configHome;
    facts.user = UserFacts::OfThisProcess();

    SettingsLocation::Chosen chosen =
        SettingsLocation::Choose(root + c.program, rules, facts, walker);
    if (chosen.location.kind != c.kind || chosen.location.path != expected) {
        std::cerr << "chose " << chosen.location.path << " as "
                  << static_cast<int>(chosen.location.kind) << "\n";
        return 1;
    }
    const SettingsFile settings(chosen.location, rules, walker, facts.user);
    std::string seen;
    std::optional<std::string> error;
    if (c.act == Act::Start) {
        // A first run searches an empty tree, never the real root.
        const test::MemoryTree nothingFound(test::MemoryTree::Style::Posix);
        test::RecordingLauncher launcher;
        struct : Clock {
            std::uint32_t MillisecondsSinceMidnightUtc() const override { return 0; }
        } clock;
        Startup startup(StartupServices{settings, std::move(chosen.walk), "/", rules, facts.user,
                                        nothingFound, nothingFound, launcher, clock});
        error = StartupOutcome::Run(startup).error;
        seen = launcher.started.empty() ? "" : launcher.started.front();
    } else {
        const LocaleCollator collator("C.UTF-8", rules);
        ListEditor editor(settings, collator, rules);
        seen = editor.List().Entries().empty() ? "" : editor.List().Entries().front();
        (void)editor.Add("/added");
        if (c.race.when == When::WhileOpen) {
            raceNow();
        }
        try {
            editor.OK();
        } catch (const Error& e) {
            error = e.what();
        }
    }
    if (c.race.when != When::Never && c.race.when != When::WhileOpen && !raced) {
        std::cerr << "the act never came to the race\n";
        return 5;
    }
    std::optional<std::string> says;
    switch (c.says) {
    case Says::Nothing:
        break;
    case Says::ListError:
        says = IndexOutOfRangeMessage(0, rules);
        break;
    case Says::Refused:
        says = WriteRefusedMessage(expected, rules);
        break;
    case Says::Untrusted:
        says = UntrustedListMessage(expected, rules);
        break;
    case Says::Unreadable:
        says = ReadRefusedMessage(expected, rules);
        break;
    case Says::NotAFile:
        says = NotAFileMessage(expected, rules);
        break;
    }
    if (seen != c.seen || error != says) {
        std::cerr << "saw '" << seen << "', said '" << error.value_or("(nothing)") << "'\n";
        return 3;
    }
    return 0;
}

class ListAttackTest : public testing::TestWithParam<std::tuple<AttackCase, Asker>> {};

TEST_P(ListAttackTest, ReadsAndWritesOnlyWhatWasJudged) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    const auto& [c, asker] = GetParam();
    const test::RealTree tree(asker);
    if (!tree.Reachable()) {
        GTEST_SKIP() << "this system keeps the asking user out of " << tree.Dir().path()
                     << " or lets others change the way there";
    }
    ASSERT_NO_FATAL_FAILURE(tree.Build(c.tree));
    const std::string root = tree.Dir().path().string() + "/";
    for (const auto& [file, entry] : c.lists) {
        test::WriteBytes(root + file, test::IniWith({entry}));
    }
    std::map<std::string, std::string> before;
    for (const std::string& path : c.untouched) {
        before[path] = StateOf(root + path);
    }

    EXPECT_EXIT(std::_Exit(RunAct(c, asker, root)), testing::ExitedWithCode(0), "");

    for (const auto& [path, state] : before) {
        EXPECT_EQ(StateOf(root + path), state) << path;
    }
    for (const auto& [path, bytes] : c.holds) {
        EXPECT_EQ(test::ReadBytes(root + path), bytes) << path;
    }
    for (const std::string& folder : c.madePrivate) {
        struct stat st {};
        ASSERT_EQ(::lstat((root + folder).c_str(), &st), 0) << folder;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << folder;
        EXPECT_EQ(st.st_mode & 07777, 0700U) << folder;
        EXPECT_EQ(st.st_uid, tree.Uid(Who::Me)) << folder;
    }
}

// Another user's list, and another user's folder with a list of theirs.
const std::vector<RealItem> kTheirs{{"theirs", Folder, 0755, Who::Other},
                                    {"theirs/list.INI", File, 0644, Who::Other}};
std::vector<RealItem> With(std::vector<RealItem> tree, const std::vector<RealItem>& more) {
    tree.insert(tree.end(), more.begin(), more.end());
    return tree;
}
const std::map<std::string, std::string> kTheirList{{"theirs/list.INI", "/evil"}};
std::map<std::string, std::string> Lists(std::map<std::string, std::string> lists) {
    lists.insert(kTheirList.begin(), kTheirList.end());
    return lists;
}
const std::string kGood = test::IniWith({"/good"});
const std::string kAdded = test::IniWith({"/added", "/good"});
// A first run over an empty search stores an empty list.
const std::string kEmpty = "[ItemCount]\nCount=0\n";

const std::vector<AttackCase> kAttacks{
    // A portable copy in a sticky shared folder, with no list of its own yet:
    // what another user leaves at the list's name is never followed, opened
    // or written.
    {"anothersLinkLeadingNowhereInAStickyFolder",
     {{"app", Folder, 01777, Who::Root},
      {"victim", Folder, 0755},
      {"app/zolt.INI", Link, 0, Who::Other, "../victim/list.INI"}},
     {},
     Act::Start,
     Kind::Untrusted,
     "app/zolt.INI",
     "",
     Says::Untrusted,
     {"victim/list.INI", "app/zolt.INI"}},
    {"anothersLinkToTheUsersFileInAStickyFolder",
     {{"app", Folder, 01777, Who::Root},
      {"victim/notes.INI", File, 0644},
      {"app/zolt.INI", Link, 0, Who::Other, "../victim/notes.INI"}},
     {{"victim/notes.INI", "/good"}},
     Act::Start,
     Kind::Untrusted,
     "app/zolt.INI",
     "",
     Says::Untrusted,
     {"victim/notes.INI"}},
    {"anothersFifoInAStickyFolder",
     {{"app", Folder, 01777, Who::Root}, {"app/zolt.INI", Fifo, 0666, Who::Other}},
     {},
     Act::Start,
     Kind::Untrusted,
     "app/zolt.INI",
     "",
     Says::Untrusted,
     {"app/zolt.INI"}},
    // No new list where others may add names: the XDG place instead.
    {"noNewListInAStickyProgramFolder",
     {{"app", Folder, 01777, Who::Root}, {"home", Folder, 0755}},
     {},
     Act::Start,
     Kind::UserConfig,
     "home/cfg/zolt/zolt.INI",
     "",
     Says::ListError,
     {"app/zolt.INI"},
     {{"home/cfg/zolt/zolt.INI", kEmpty}},
     {},
     "home/cfg",
     {"home/cfg", "home/cfg/zolt"}},
    {"ownListInAStickyFolderStaysUsable",
     {{"app", Folder, 01777, Who::Root}, {"app/zolt.INI", File, 0644}},
     {{"app/zolt.INI", "/good"}},
     Act::Dialog,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Nothing,
     {},
     {{"app/zolt.INI", kAdded}}},
    // The user's own things that are no list are never followed or written,
    // and no first run searches and starts in their place.
    {"folderAtTheListsName",
     {{"app/zolt.INI", Folder, 0755}},
     {},
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "",
     Says::NotAFile,
     {"app/zolt.INI"}},
    // A list of the user's that the user may not read is no first run.
    {"ownListTheUserMayNotReadAtAStart",
     {{"app/zolt.INI", File, 0200}},
     {{"app/zolt.INI", "/good"}},
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "",
     Says::Unreadable,
     {"app/zolt.INI"}},
    {"ownListTheUserMayNotReadInTheDialog",
     {{"app/zolt.INI", File, 0200}},
     {{"app/zolt.INI", "/good"}},
     Act::Dialog,
     Kind::BesideProgram,
     "app/zolt.INI",
     "",
     Says::Unreadable,
     {"app/zolt.INI"}},
    {"ownLinkLeadingNowhere",
     {{"dot", Folder, 0755}, {"app/zolt.INI", Link, 0, Who::Me, "../dot/zolt.INI"}},
     {},
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "",
     Says::NotAFile,
     {"dot/zolt.INI", "app/zolt.INI"}},
    // A list kept with the user's dotfiles: every hop the user's or root's.
    {"ownLinkToOwnList",
     {{"dot/zolt.INI", File, 0644}, {"app/zolt.INI", Link, 0, Who::Me, "../dot/zolt.INI"}},
     {{"dot/zolt.INI", "/good"}},
     Act::Dialog,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Nothing,
     {"app/zolt.INI"},
     {{"dot/zolt.INI", kAdded}}},
    {"ownLinkThroughAStickyFolder",
     {{"tmp", Folder, 01777, Who::Root},
      {"tmp/mine", Folder, 0755},
      {"tmp/mine/zolt.INI", File, 0644},
      {"app/zolt.INI", Link, 0, Who::Me, "../tmp/mine/zolt.INI"}},
     {{"tmp/mine/zolt.INI", "/good"}},
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Nothing,
     {"tmp/mine/zolt.INI"}},
    {"ownLinkThroughAnothersLinkInAStickyFolder",
     {{"tmp", Folder, 01777, Who::Root},
      {"tmp/hop", Link, 0, Who::Other, "../dot/zolt.INI"},
      {"dot/zolt.INI", File, 0644},
      {"app/zolt.INI", Link, 0, Who::Me, "../tmp/hop"}},
     {{"dot/zolt.INI", "/good"}},
     Act::Dialog,
     Kind::Untrusted,
     "app/zolt.INI",
     "",
     Says::Untrusted,
     {"dot/zolt.INI"}},
    // XDG_CONFIG_HOME is judged as any way to the list is.
    {"configInAnothersFolderLinkingNowhere",
     With({{"app", Folder, 0555, Who::Root},
           {"victim", Folder, 0755},
           {"theirs/zolt", Folder, 0755, Who::Other},
           {"theirs/zolt/zolt.INI", Link, 0, Who::Other, "../../victim/list.INI"}},
          kTheirs),
     {},
     Act::Start,
     Kind::Untrusted,
     "theirs/zolt/zolt.INI",
     "",
     Says::Untrusted,
     {"victim/list.INI"},
     {},
     {},
     "theirs"},
    {"configInAnothersFolderWithoutAList",
     With({{"app", Folder, 0555, Who::Root}}, kTheirs),
     {},
     Act::Start,
     Kind::Untrusted,
     "theirs/cfg/zolt/zolt.INI",
     "",
     Says::Untrusted,
     {"theirs/cfg"},
     {},
     {},
     "theirs/cfg"},
    {"configFolderOthersMayAddTo",
     {{"app", Folder, 0555, Who::Root}, {"cfg/zolt", Folder, 01777}},
     {},
     Act::Start,
     Kind::Untrusted,
     "cfg/zolt/zolt.INI",
     "",
     Says::Untrusted,
     {"cfg/zolt/zolt.INI"}},
    {"configFoldersMadePrivate",
     {{"app", Folder, 0555, Who::Root}, {"home", Folder, 0755}},
     {},
     Act::Start,
     Kind::UserConfig,
     "home/.config/zolt/zolt.INI",
     "",
     Says::ListError,
     {},
     {{"home/.config/zolt/zolt.INI", kEmpty}},
     {},
     "home/.config",
     {"home/.config", "home/.config/zolt"}},
    {"configThroughOwnLink",
     {{"app", Folder, 0555, Who::Root},
      {"dotfiles/config", Folder, 0755},
      {"home/.config", Link, 0, Who::Me, "../dotfiles/config"}},
     {},
     Act::Start,
     Kind::UserConfig,
     "home/.config/zolt/zolt.INI",
     "",
     Says::ListError,
     {"home/.config"},
     {{"dotfiles/config/zolt/zolt.INI", kEmpty}},
     {},
     "home/.config",
     {"dotfiles/config/zolt"}},
    // Names changed between a check and the use of what it passed.
    {"listSwappedForALinkAfterTheReadsCheck",
     With({{"app/zolt.INI", File, 0644}, {"app/evil.INI", Link, 0, Who::Me, "../theirs/list.INI"}},
          kTheirs),
     Lists({{"app/zolt.INI", "/good"}}),
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Nothing,
     {"theirs/list.INI"},
     {},
     {When::AfterWalk, 1, "", Does::Exchange, "app/zolt.INI", "app/evil.INI"}},
    {"folderSwappedBehindTheWalk",
     {{"mine/app/zolt.INI", File, 0644},
      {"mine/decoy", Folder, 0755},
      {"mine/decoy/zolt.INI", File, 0644, Who::Other}},
     {{"mine/app/zolt.INI", "/good"}, {"mine/decoy/zolt.INI", "/evil"}},
     Act::Start,
     Kind::BesideProgram,
     "mine/app/zolt.INI",
     "/good",
     Says::Nothing,
     {},
     {},
     {When::WhilePassing, 1, "app", Does::Exchange, "mine/app", "mine/decoy"},
     "cfg",
     {},
     "mine/app/zolt"},
    {"listSwappedForALinkAfterTheWritesCheck",
     With({{"app/zolt.INI", File, 0644}, {"app/evil.INI", Link, 0, Who::Me, "../theirs/list.INI"}},
          kTheirs),
     Lists({{"app/zolt.INI", "/good"}}),
     Act::Dialog,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Refused,
     {"theirs/list.INI"},
     {{"app/evil.INI", kGood}},
     {When::AfterWalk, 3, "", Does::Exchange, "app/zolt.INI", "app/evil.INI"}},
    {"listReplacedWhileTheDialogIsOpen",
     {{"app/zolt.INI", File, 0644}},
     {{"app/zolt.INI", "/good"}},
     Act::Dialog,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Refused,
     {},
     {{"app/zolt.INI", test::IniWith({"/mine"})}},
     {When::WhileOpen, 0, "", Does::List, "app/zolt.INI", "/mine"}},
    {"anothersListLinkedInWhileTheDialogIsOpen",
     With({{"app/zolt.INI", File, 0644}}, kTheirs),
     Lists({{"app/zolt.INI", "/good"}}),
     Act::Dialog,
     Kind::BesideProgram,
     "app/zolt.INI",
     "/good",
     Says::Untrusted,
     {"theirs/list.INI"},
     {},
     {When::WhileOpen, 0, "", Does::Link, "app/zolt.INI", "../theirs/list.INI"}},
    {"listMadeWhileTheFirstRunSearched",
     {{"app", Folder, 0755}},
     {},
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "",
     Says::Refused,
     {},
     {{"app/zolt.INI", test::IniWith({"/mine"})}},
     {When::AfterWalk, 1, "", Does::List, "app/zolt.INI", "/mine"}},
    {"nameTakenBetweenTheWritesCheckAndItsRename",
     With({{"app", Folder, 0755}}, kTheirs),
     kTheirList,
     Act::Start,
     Kind::BesideProgram,
     "app/zolt.INI",
     "",
     Says::Refused,
     {"theirs/list.INI"},
     {{"app/zolt.INI", test::IniWith({"/evil"})}},
     {When::AfterWalk, 2, "", Does::Link, "app/zolt.INI", "../theirs/list.INI"}},
};

INSTANTIATE_TEST_SUITE_P(Table, ListAttackTest,
                         testing::Combine(testing::ValuesIn(kAttacks),
                                          testing::Values(Asker::RootWithoutOverrides,
                                                          Asker::Nobody)),
                         test::CaseAndAskerName());

} // namespace
} // namespace zolt
