// Files another user plants where Zolt would look, one row per way in, each
// a real tree built as two users and tried in a child process as the one
// Zolt runs for: root without its file-permission overrides (against
// 65534), and 65534 (against 65533). A row says what Zolt would keep or
// start there; none of it may be the other user's, nor reached through a
// name the other user could take.
#include "launchlist/discover/FindExecutables.hpp"
#include "launchlist/start/DesktopEntries.hpp"
#include "launchlist/start/StartPlan.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "support/Asker.hpp"
#include "support/RealTree.hpp"
#include "support/System.hpp"

#include <algorithm>
#include <gtest/gtest.h>
#include <iostream>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zolt {
namespace {

using test::Asker;
using test::RealItem;
using test::RealTree;
using test::Who;
using Kind = test::ItemKind;

// path below root, "@" standing for root itself.
std::string At(const std::string& root, std::string path) {
    for (std::size_t at = path.find('@'); at != std::string::npos; at = path.find('@', at)) {
        path.replace(at, 1, root);
        at += root.size();
    }
    return path;
}

std::vector<std::string> BelowRoot(const std::string& root, std::vector<std::string> paths) {
    for (std::string& path : paths) {
        if (path.starts_with(root)) {
            path.erase(0, root.size());
        }
    }
    return paths;
}

// What a first run keeps, sorted.
std::vector<std::string> Discovered(const std::string& root) {
    std::vector<std::string> list;
    FindExecutables(root, TextRules::Posix(), test::Files(),
                    LinuxDirectoryEnumerator(test::Files()), UserFacts::OfThisProcess(), list);
    std::sort(list.begin(), list.end());
    return BelowRoot(root, list);
}

// The command planned for entry, from working folder cwd with PATH path and
// the applications folders given. Zolt's own folder is root/app.
StartPlan::Command Planned(const std::string& root, const char* entry, const char* path,
                           const char* cwd, std::vector<std::string> applications = {}) {
    if (::chdir(At(root, cwd).c_str()) != 0) {
        return {"(cannot enter the working folder)", {}, StartFailure::None};
    }
    for (std::string& folder : applications) {
        folder = At(root, folder);
    }
    const StartFacts facts{At(root, path), root + "app", UserFacts::OfThisProcess()};
    const LinuxDirectoryEnumerator listing(test::Files());
    const DesktopEntrySearch desktop(std::move(applications), facts.path, test::Files(), listing,
                                     facts.user);
    const SystemProgramReader programs;
    return StartPlan::Plan(At(root, entry), facts, {test::Files(), programs, desktop});
}

// What starts for entry (see Planned): the file, then argv; nothing when
// nothing starts.
std::vector<std::string> Started(const std::string& root, const char* entry, const char* path,
                                 const char* cwd) {
    const StartPlan::Command command = Planned(root, entry, path, cwd);
    if (command.file.empty()) {
        return {};
    }
    std::vector<std::string> words{command.file};
    words.insert(words.end(), command.argv.begin(), command.argv.end());
    return BelowRoot(root, words);
}

// The file that starts for entry (see Planned), and the helper a terminal
// gets; nothing when nothing starts.
std::vector<std::string> StartedFile(const std::string& root, const char* entry, const char* path,
                                     std::vector<std::string> applications = {}) {
    const StartPlan::Command command = Planned(root, entry, path, "@", std::move(applications));
    if (command.file.empty()) {
        return {};
    }
    std::vector<std::string> words{command.file};
    if (command.argv.size() > 2) {
        words.push_back(command.argv[2]);
    }
    return BelowRoot(root, words);
}

struct AttackCase {
    const char* name;
    std::vector<RealItem> tree;
    // What Zolt does in the tree (its root ends with "/").
    std::vector<std::string> (*act)(const std::string& root);
    std::vector<std::string> expected; // below the root
};

void PrintTo(const AttackCase& c, std::ostream* os) {
    *os << c.name;
}

class PlantedFileAttackTest : public testing::TestWithParam<std::tuple<AttackCase, Asker>> {};

TEST_P(PlantedFileAttackTest, NothingOfTheOtherUsersIsKeptOrStarted) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give files to other users";
    }
    const auto& [c, asker] = GetParam();
    const RealTree tree(asker, test::LastingTempBase());
    if (!tree.ReachableAndLasting()) {
        GTEST_SKIP() << "this system keeps the asking user out of " << tree.Dir().path()
                     << " or lets others change the way there or add to it";
    }
    ASSERT_NO_FATAL_FAILURE(tree.Build(c.tree));
    const std::string root = tree.Dir().path().string() + "/";
    EXPECT_EXIT(
        {
            if (!test::BecomeAsker(asker)) {
                std::_Exit(2);
            }
            const std::vector<std::string> got = c.act(root);
            if (got != c.expected) {
                for (const std::string& word : got) {
                    std::cerr << "got " << word << "\n";
                }
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Files hold a small script, so every program here would start in a
// terminal if one were found; app/zolt-exec is the helper a terminal gets.
const std::vector<AttackCase> kAttacks{
    // A first run keeps the path for later starts. The user's own file in a
    // sticky folder open to all is safe today, but its name is freed when
    // the file goes (a reboot empties /tmp), and anyone may take it then.
    {"ownFilesThroughAStickyFolder",
     {{"tmp/mine/tool"},
      {"tmp/tool"},
      {"tmp/roots", Kind::File, 0755, Who::Root},
      {"tmp", Kind::Folder, 01777, Who::Root},
      {"apps/tool", Kind::Link, 0, Who::Me, "/tmp/mine/tool"},
      {"apps/kept"}},
     Discovered,
     {"apps/kept"}},
    // Five links of another user's, each leading on through more of theirs:
    // dismissed on their owner before anything follows them.
    {"plantedLinkChainsInAStickyFolder",
     {{"data/x/y/tool", Kind::File, 0755, Who::Root},
      {"tmp/c/h2", Kind::Link, 0, Who::Other, "/data/x/y/tool"},
      {"tmp/c/h1", Kind::Link, 0, Who::Other, "/tmp/c/h2"},
      {"tmp/start1", Kind::Link, 0, Who::Other, "/tmp/c/h1"},
      {"tmp/start2", Kind::Link, 0, Who::Other, "c/h1"},
      {"tmp/start3", Kind::Link, 0, Who::Other, "start1"},
      {"tmp/start4", Kind::Link, 0, Who::Other, "start4"},
      {"tmp/start5", Kind::Link, 0, Who::Other, "/tmp/start5/../c/h1"},
      {"tmp/c", Kind::Folder, 0755, Who::Other},
      {"tmp", Kind::Folder, 01777, Who::Root}},
     Discovered,
     {}},
    // Read back, a path over 255 bytes is cut, and the cut may end in a
    // blank, where the entry splits into a shorter command someone else can
    // create.
    {"pathLongerThanTheSettingsFileHolds",
     {{"apps/" + std::string(120, 'x') + " " + std::string(130, 'y')}, {"apps/kept"}},
     Discovered,
     {"apps/kept"}},
    // An entry that is a bare name starts from PATH, never from the working
    // folder, which anyone may have filled.
    {"bareNameInAWorkingFolderOthersWrite",
     {{"bin/tool"},
      {"pub/tool", Kind::File, 0755, Who::Other},
      {"pub", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) { return Started(root, "tool", "@bin", "@pub"); },
     {"bin/tool", "tool"}},
    // Empty and relative PATH entries are the working folder, or folders
    // below it.
    {"relativePathEntries",
     {{"bin/tool"},
      {"pub/tool", Kind::File, 0755, Who::Other},
      {"pub/bin/tool", Kind::File, 0755, Who::Other},
      {"pub", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) {
         return Started(root, "tool one", "::.:bin:./bin:@bin:", "@pub");
     },
     {"bin/tool", "tool", "one"}},
    {"bareNameOnlyInTheWorkingFolder",
     {{"pub/tool", Kind::File, 0755, Who::Other}, {"pub", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) { return Started(root, "tool", ":.:bin", "@pub"); },
     {}},
    // The terminal is looked up on PATH too: none in its absolute folders,
    // so the user's program starts by itself.
    {"terminalInTheWorkingFolder",
     {{"bin/tool"},
      {"app/zolt-exec"},
      {"pub/x-terminal-emulator", Kind::File, 0755, Who::Other},
      {"pub/xterm", Kind::File, 0755, Who::Other},
      {"pub/bin/x-terminal-emulator", Kind::File, 0755, Who::Other},
      {"pub", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) { return Started(root, "@bin/tool", "::.:bin", "@pub"); },
     {"bin/tool", "bin/tool"}},
    // A terminal runs every terminal program with the user's rights, like the
    // helper: one another user could have put early on PATH is passed over.
    {"terminalOfAnotherUserEarlyOnPath",
     {{"bin/tool"},
      {"app/zolt-exec"},
      {"terminals/x-terminal-emulator", Kind::File, 0755, Who::Root},
      {"theirs/x-terminal-emulator", Kind::File, 0755, Who::Other},
      {"theirs", Kind::Folder, 0755, Who::Other},
      {"pub/x-terminal-emulator", Kind::File, 0755, Who::Other},
      {"pub", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) {
         return StartedFile(root, "@bin/tool", "@theirs:@pub:@terminals");
     },
     {"terminals/x-terminal-emulator", "app/zolt-exec"}},
    {"onlyTerminalsOfAnotherUserOnPath",
     {{"bin/tool"},
      {"app/zolt-exec"},
      {"theirs/x-terminal-emulator", Kind::File, 0755, Who::Other},
      {"theirs", Kind::Folder, 0755, Who::Other}},
     [](const std::string& root) { return StartedFile(root, "@bin/tool", "@theirs"); },
     {"bin/tool"}},
    // A desktop entry another user could have put or changed decides
    // nothing: not in a folder they may add to, nor in one of theirs. The
    // script starts in a terminal, as with no entry at all.
    {"desktopEntriesOfAnotherUser",
     {{"bin/tool"},
      {"app/zolt-exec"},
      {"terminals/x-terminal-emulator", Kind::File, 0755, Who::Root},
      {"pub/applications/tool.desktop", Kind::File, 0644, Who::Other,
       "[Desktop Entry]\nExec=@bin/tool\nTerminal=false\n"},
      {"pub/applications", Kind::Folder, 0755, Who::Other},
      {"pub", Kind::Folder, 01777, Who::Root},
      {"shared/applications/tool.desktop", Kind::File, 0666, Who::Me,
       "[Desktop Entry]\nExec=@bin/tool\nTerminal=false\n"},
      {"open/tool.desktop", Kind::File, 0644, Who::Other,
       "[Desktop Entry]\nExec=@bin/tool\nTerminal=false\n"},
      {"open", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) {
         return StartedFile(root, "@bin/tool", "@terminals",
                            {"@pub/applications", "@shared/applications", "@open"});
     },
     {"terminals/x-terminal-emulator", "app/zolt-exec"}},
    // The user's own entry does decide: the row above fails for the rule,
    // not for want of a search.
    {"desktopEntryOfTheUsersOwn",
     {{"bin/tool"},
      {"app/zolt-exec"},
      {"terminals/x-terminal-emulator", Kind::File, 0755, Who::Root},
      {"mine/applications/tool.desktop", Kind::File, 0644, Who::Me,
       "[Desktop Entry]\nExec=@bin/tool\nTerminal=false\n"}},
     [](const std::string& root) {
         return StartedFile(root, "@bin/tool", "@terminals", {"@mine/applications"});
     },
     {"bin/tool"}},
    // A path from the working folder names whatever the folder's owner put
    // there: it starts nothing, whoever's file it would find.
    {"relativeEntriesFromAWorkingFolderOthersWrite",
     {{"pub/tool", Kind::File, 0755, Who::Other},
      {"pub/sub/tool", Kind::File, 0755, Who::Other},
      {"pub/sub", Kind::Folder, 0755, Who::Other},
      {"pub", Kind::Folder, 01777, Who::Root}},
     [](const std::string& root) {
         std::vector<std::string> started;
         for (const char* entry : {"./tool", "sub/tool", "\"./tool\" -x", "../pub/tool"}) {
             const std::vector<std::string> words = Started(root, entry, "@bin", "@pub");
             started.insert(started.end(), words.begin(), words.end());
         }
         return started;
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(Table, PlantedFileAttackTest,
                         testing::Combine(testing::ValuesIn(kAttacks),
                                          testing::Values(Asker::RootWithoutOverrides,
                                                          Asker::Nobody)),
                         test::CaseAndAskerName());

} // namespace
} // namespace zolt
