#include "app/UiModule.hpp"

#include "platform/ProgramPath.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>

namespace zolt {
namespace {

constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 2000;

// A system of a few names: which files exist, which files and folders
// another user owns, and which folders have another mode. Every folder is
// root's, 0755, and every file 0644, unless said otherwise.
struct Facts {
    std::set<std::string> files;
    // Files and folders others could have changed.
    std::set<std::string> untrusted = {};
    std::map<std::string, mode_t> folderModes = {};

    [[nodiscard]] PathFacts Path(const std::string& path) const {
        PathFacts facts{{{{"/", FileKind::Directory, {0, 0755}}}}, true};
        auto& chain = facts.chains.back();
        for (std::size_t end = path.find('/', 1); path != "/"; end = path.find('/', end + 1)) {
            const std::string prefix = path.substr(0, end);
            const bool file = files.contains(prefix);
            const auto mode = folderModes.find(prefix);
            chain.push_back({prefix.substr(prefix.rfind('/') + 1),
                             file ? FileKind::Regular : FileKind::Directory,
                             {untrusted.contains(prefix) ? kOther : 0, file ? 0644U
                                                                       : mode != folderModes.end()
                                                                           ? mode->second
                                                                           : 0755U}});
            if (end == std::string::npos) {
                break;
            }
        }
        return facts;
    }

    [[nodiscard]] ModuleFacts Host() const {
        return ModuleFacts{
            [this](const std::string& path) { return files.contains(path); },
            [this](const std::string& path) { return Path(path); },
            UserFacts{kUser, {}},
        };
    }
};

struct ModuleCase {
    const char* name;
    // The folder that really holds the program, as the program reads it.
    const char* folder;
    Facts facts;
    UiModule::Choice module;
    friend void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }
};

class UiModuleTest : public testing::TestWithParam<ModuleCase> {};

using Kind = UiModule::Choice::Kind;

TEST_P(UiModuleTest, ChoosesTheModuleFile) {
    EXPECT_EQ(UiModule::Choose(GetParam().folder, GetParam().facts.Host()), GetParam().module);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiModuleTest,
    testing::Values(
        ModuleCase{"BesideTheProgram",
                   "/home/u/zolt",
                   {{"/home/u/zolt/zolt", "/home/u/zolt/zolt-ui.so"}},
                   {Kind::Found, "/home/u/zolt/zolt-ui.so"}},
        ModuleCase{"Installed",
                   "/usr/bin",
                   {{"/usr/bin/zolt", "/usr/lib/zolt/ui/zolt-ui.so"}},
                   {Kind::Found, "/usr/lib/zolt/ui/zolt-ui.so"}},
        ModuleCase{"BesideComesFirst",
                   "/opt/z/bin",
                   {{"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"}},
                   {Kind::Found, "/opt/z/bin/zolt-ui.so"}},
        ModuleCase{"ProgramInTheRoot",
                   "/",
                   {{"/zolt", "/lib/zolt/ui/zolt-ui.so"}},
                   {Kind::Found, "/lib/zolt/ui/zolt-ui.so"}},
        // A link to the program, and a program in a linked folder, find
        // the program's own module, not one beside the link: the folder
        // handed on is the one the links lead to.
        ModuleCase{"ThroughALink",
                   "/opt/z/bin",
                   {{"/opt/z/bin/zolt", "/opt/z/lib/zolt/ui/zolt-ui.so", "/home/u/bin/zolt-ui.so"}},
                   {Kind::Found, "/opt/z/lib/zolt/ui/zolt-ui.so"}},
        // Its code would run with the user's rights: refused, and not passed
        // over for the installed one either.
        ModuleCase{"BesideButOthersCouldChangeIt",
                   "/opt/z/bin",
                   {{"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"},
                    {"/opt/z/bin/zolt-ui.so"}},
                   {Kind::Untrusted, "/opt/z/bin/zolt-ui.so"}},
        // The window toolkit reads plugins and its settings beside the
        // program: nowhere others may add files, even where they cannot
        // change the program's own.
        ModuleCase{"FolderOpenToAllEvenSticky",
                   "/tmp",
                   {{"/tmp/zolt", "/tmp/zolt-ui.so"}, {}, {{"/tmp", 01777}}},
                   {Kind::OpenFolder, "/tmp"}},
        ModuleCase{"FolderOthersMayWrite",
                   "/srv/pub",
                   {{"/srv/pub/zolt", "/srv/pub/zolt-ui.so"}, {}, {{"/srv/pub", 0777}}},
                   {Kind::OpenFolder, "/srv/pub"}},
        ModuleCase{"FolderOfAnotherUser",
                   "/home/bob/zolt",
                   {{"/home/bob/zolt/zolt", "/home/bob/zolt/zolt-ui.so"}, {"/home/bob"}},
                   {Kind::OpenFolder, "/home/bob/zolt"}},
        ModuleCase{
            "InstalledWithAnOpenBinFolder",
            "/opt/z/bin",
            {{"/opt/z/bin/zolt", "/opt/z/lib/zolt/ui/zolt-ui.so"}, {}, {{"/opt/z/bin", 01777}}},
            {Kind::OpenFolder, "/opt/z/bin"}},
        ModuleCase{"FolderOfItsOwnBelowAStickyOne",
                   "/tmp/u",
                   {{"/tmp/u/zolt", "/tmp/u/zolt-ui.so"}, {}, {{"/tmp", 01777}}},
                   {Kind::Found, "/tmp/u/zolt-ui.so"}},
        ModuleCase{"NoModule", "/usr/bin", {{"/usr/bin/zolt"}}, {}},
        ModuleCase{"UnknownProgram", "", {{"zolt-ui.so", "/zolt-ui.so"}}, {}},
        ModuleCase{"RelativeProgram", "bin", {{"bin/zolt", "bin/zolt-ui.so"}}, {}}),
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
    const std::string folder = ProgramPath::RealFolderOf(dir / "home/zolt");
    EXPECT_EQ(UiModule::Choose(folder, ModuleFacts::System()),
              (UiModule::Choice{Kind::Found, real + "/opt/lib/zolt/ui/zolt-ui.so"}));
    // A module others may write is refused.
    ASSERT_EQ(::chmod((dir / "opt/lib/zolt/ui/zolt-ui.so").c_str(), 0666), 0);
    EXPECT_EQ(UiModule::Choose(folder, ModuleFacts::System()),
              (UiModule::Choice{Kind::Untrusted, real + "/opt/lib/zolt/ui/zolt-ui.so"}));
    // A program folder others may add to is refused before any module.
    ASSERT_EQ(::chmod((dir / "opt/bin").c_str(), 01777), 0);
    EXPECT_EQ(UiModule::Choose(folder, ModuleFacts::System()),
              (UiModule::Choice{Kind::OpenFolder, real + "/opt/bin"}));
}

} // namespace
} // namespace zolt
