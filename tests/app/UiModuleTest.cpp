#include "app/UiModule.hpp"

#include "support/MemoryTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>

namespace zolt {
namespace {

constexpr uid_t kOther = 2000;

// A system of a few names: which files exist, which files and folders
// another user owns, and which folders have another mode. Every folder is
// root's, 0755, and every file 0644, unless said otherwise.
struct Facts {
    std::set<std::string> files;
    // Files and folders others could have changed.
    std::set<std::string> untrusted = {};
    std::map<std::string, mode_t> folderModes = {};

    // The same system as a tree the program's own walk goes through.
    [[nodiscard]] std::unique_ptr<test::MemoryTree> Tree() const {
        auto tree = std::make_unique<test::MemoryTree>(test::MemoryTree::Style::Posix);
        for (const std::string& file : files) {
            tree->Add(file, Ownership{untrusted.contains(file) ? kOther : 0, 0644});
        }
        for (const auto& [folder, mode] : folderModes) {
            tree->Add(folder + "/", Ownership{untrusted.contains(folder) ? kOther : 0, mode});
        }
        for (const std::string& item : untrusted) {
            if (!files.contains(item) && !folderModes.contains(item)) {
                tree->Add(item + "/", Ownership{kOther, 0755});
            }
        }
        return tree;
    }
};

struct ModuleCase {
    const char* name;
    // The folder that really holds the program, as the program reads it.
    const char* folder;
    Facts facts;
    UiModule::Choice::Kind kind = UiModule::Choice::Kind::Missing;
    const char* path = "";
    friend void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }
};

// A choice is its kind and path; only a module found comes with the walk that
// judged it, opened at that very path.
void ExpectChoice(const UiModule::Choice& choice, UiModule::Choice::Kind kind,
                  const std::string& path) {
    EXPECT_EQ(choice.kind, kind);
    EXPECT_EQ(choice.path, path);
    ASSERT_EQ(choice.module.has_value(), kind == UiModule::Choice::Kind::Found);
    if (choice.module) {
        EXPECT_EQ(choice.module->end(), Arrival::End::Reached);
        EXPECT_EQ(choice.module->path(), path);
    }
}

class UiModuleTest : public testing::TestWithParam<ModuleCase> {};

using Kind = UiModule::Choice::Kind;

TEST_P(UiModuleTest, ChoosesTheModuleFile) {
    const ModuleCase& c = GetParam();
    const auto tree = c.facts.Tree();
    ExpectChoice(UiModule::Choose(c.folder, *tree, tree->User()), c.kind, c.path);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiModuleTest,
    testing::Values(
        ModuleCase{"BesideTheProgram",
                   "/home/u/zolt",
                   {{"/home/u/zolt/zolt", "/home/u/zolt/zolt-ui.so"}},
                   Kind::Found,
                   "/home/u/zolt/zolt-ui.so"},
        ModuleCase{"Installed",
                   "/usr/bin",
                   {{"/usr/bin/zolt", "/usr/lib/zolt/ui/zolt-ui.so"}},
                   Kind::Found,
                   "/usr/lib/zolt/ui/zolt-ui.so"},
        ModuleCase{"BesideComesFirst",
                   "/opt/z/bin",
                   {{"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"}},
                   Kind::Found,
                   "/opt/z/bin/zolt-ui.so"},
        ModuleCase{"ProgramInTheRoot",
                   "/",
                   {{"/zolt", "/lib/zolt/ui/zolt-ui.so"}},
                   Kind::Found,
                   "/lib/zolt/ui/zolt-ui.so"},
        // A link to the program, and a program in a linked folder, find
        // the program's own module, not one beside the link: the folder
        // handed on is the one the links lead to.
        ModuleCase{"ThroughALink",
                   "/opt/z/bin",
                   {{"/opt/z/bin/zolt", "/opt/z/lib/zolt/ui/zolt-ui.so", "/home/u/bin/zolt-ui.so"}},
                   Kind::Found,
                   "/opt/z/lib/zolt/ui/zolt-ui.so"},
        // Its code would run with the user's rights: refused, and not passed
        // over for the installed one either.
        ModuleCase{"BesideButOthersCouldChangeIt",
                   "/opt/z/bin",
                   {{"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"},
                    {"/opt/z/bin/zolt-ui.so"}},
                   Kind::Untrusted,
                   "/opt/z/bin/zolt-ui.so"},
        // The window toolkit reads plugins and its settings beside the
        // program: nowhere others may add files, even where they cannot
        // change the program's own.
        ModuleCase{"FolderOpenToAllEvenSticky",
                   "/tmp",
                   {{"/tmp/zolt", "/tmp/zolt-ui.so"}, {}, {{"/tmp", 01777}}},
                   Kind::OpenFolder,
                   "/tmp"},
        ModuleCase{"FolderOthersMayWrite",
                   "/srv/pub",
                   {{"/srv/pub/zolt", "/srv/pub/zolt-ui.so"}, {}, {{"/srv/pub", 0777}}},
                   Kind::OpenFolder,
                   "/srv/pub"},
        ModuleCase{"FolderOfAnotherUser",
                   "/home/bob/zolt",
                   {{"/home/bob/zolt/zolt", "/home/bob/zolt/zolt-ui.so"}, {"/home/bob"}},
                   Kind::OpenFolder,
                   "/home/bob/zolt"},
        ModuleCase{
            "InstalledWithAnOpenBinFolder",
            "/opt/z/bin",
            {{"/opt/z/bin/zolt", "/opt/z/lib/zolt/ui/zolt-ui.so"}, {}, {{"/opt/z/bin", 01777}}},
            Kind::OpenFolder,
            "/opt/z/bin"},
        ModuleCase{"FolderOfItsOwnBelowAStickyOne",
                   "/tmp/u",
                   {{"/tmp/u/zolt", "/tmp/u/zolt-ui.so"}, {}, {{"/tmp", 01777}}},
                   Kind::Found,
                   "/tmp/u/zolt-ui.so"},
        ModuleCase{"NoModule", "/usr/bin", {{"/usr/bin/zolt"}}},
        // A folder unknown or not absolute names no folder: nothing is taken
        // from the root, nor from a folder of that name below it.
        ModuleCase{"UnknownProgram", "", {{"/zolt-ui.so"}}},
        ModuleCase{"RelativeProgram", "bin", {{"/bin/zolt", "/bin/zolt-ui.so"}}}),
    test::CaseName{});

// The running system: links resolved by the file system, and a folder that
// only shares a name with the module is no module.
TEST(UiModuleSystemTest, FollowsARealLinkAndTakesOnlyAFile) {
    const test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "opt/bin");
    std::filesystem::create_directories(dir.path() / "opt/lib/zolt/ui");
    std::filesystem::create_directories(dir.path() / "home");
    test::WriteBytes(dir / "opt/bin/zolt", "");
    std::filesystem::create_symlink(dir / "opt/bin/zolt", dir / "home/zolt");
    std::filesystem::create_directory(dir / "opt/bin/zolt-ui.so");
    test::WriteBytes(dir / "opt/lib/zolt/ui/zolt-ui.so", "");
    const std::string real = std::filesystem::canonical(dir.path()).string();
    // The folder the program's file really lies in, as the program finds it.
    FollowAll follow;
    const Arrival program = test::Files().Look(dir / "home/zolt", follow);
    ASSERT_EQ(program.end(), Arrival::End::Reached);
    const std::string folder = program.path().substr(0, program.path().rfind('/'));
    ASSERT_EQ(folder, real + "/opt/bin");
    const UserFacts user = UserFacts::OfThisProcess();
    const UiModule::Choice found = UiModule::Choose(folder, test::Files(), user);
    ExpectChoice(found, Kind::Found, real + "/opt/lib/zolt/ui/zolt-ui.so");
    // What is loaded is the file judged: the walk holds it open.
    ASSERT_TRUE(found.module);
    EXPECT_TRUE(found.module->entry().ok());
    // A module others may write is refused.
    ASSERT_EQ(::chmod((dir / "opt/lib/zolt/ui/zolt-ui.so").c_str(), 0666), 0);
    ExpectChoice(UiModule::Choose(folder, test::Files(), user), Kind::Untrusted,
                 real + "/opt/lib/zolt/ui/zolt-ui.so");
    // A program folder others may add to is refused before any module.
    ASSERT_EQ(::chmod((dir / "opt/bin").c_str(), 01777), 0);
    ExpectChoice(UiModule::Choose(folder, test::Files(), user), Kind::OpenFolder,
                 real + "/opt/bin");
}

} // namespace
} // namespace zolt
