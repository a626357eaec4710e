#include "launchlist/UiModule.hpp"

#include "TempDir.hpp"
#include "TestNames.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>

namespace zolt {
namespace {

// A system of a few names: where links lead, which files exist.
struct Facts {
    std::map<std::string, std::string> links;
    std::set<std::string> files;
    // Files others could have changed.
    std::set<std::string> untrusted = {};

    [[nodiscard]] UiModule::Host Host() const {
        return UiModule::Host{
            [this](const std::string& path) -> std::optional<std::string> {
                const auto it = links.find(path);
                if (it != links.end()) {
                    return it->second;
                }
                return files.contains(path) ? std::optional<std::string>(path) : std::nullopt;
            },
            [this](const std::string& path) { return files.contains(path); },
            [this](const std::string& path) { return !untrusted.contains(path); },
        };
    }
};

struct ModuleCase {
    const char* name;
    const char* program;
    Facts facts;
    UiModule::Choice module;
    friend void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }
};

class UiModuleTest : public testing::TestWithParam<ModuleCase> {};

using Kind = UiModule::Choice::Kind;

TEST_P(UiModuleTest, ChoosesTheModuleFile) {
    EXPECT_EQ(UiModule::Choose(GetParam().program, GetParam().facts.Host()), GetParam().module);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiModuleTest,
    testing::Values(
        ModuleCase{"BesideTheProgram",
                   "/home/u/zolt/zolt",
                   {{}, {"/home/u/zolt/zolt", "/home/u/zolt/zolt-ui.so"}},
                   {Kind::Found, "/home/u/zolt/zolt-ui.so"}},
        ModuleCase{"Installed",
                   "/usr/bin/zolt",
                   {{}, {"/usr/bin/zolt", "/usr/lib/zolt/ui/zolt-ui.so"}},
                   {Kind::Found, "/usr/lib/zolt/ui/zolt-ui.so"}},
        ModuleCase{
            "BesideComesFirst",
            "/opt/z/bin/zolt",
            {{}, {"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"}},
            {Kind::Found, "/opt/z/bin/zolt-ui.so"}},
        ModuleCase{"ProgramInTheRoot",
                   "/zolt",
                   {{}, {"/zolt", "/lib/zolt/ui/zolt-ui.so"}},
                   {Kind::Found, "/lib/zolt/ui/zolt-ui.so"}},
        // A link to the program, and a program in a linked folder, find
        // the program's own module, not one beside the link.
        ModuleCase{"ThroughALink",
                   "/home/u/bin/zolt",
                   {{{"/home/u/bin/zolt", "/opt/z/bin/zolt"}},
                    {"/opt/z/bin/zolt", "/opt/z/lib/zolt/ui/zolt-ui.so", "/home/u/bin/zolt-ui.so"}},
                   {Kind::Found, "/opt/z/lib/zolt/ui/zolt-ui.so"}},
        // Its code would run with the user's rights: refused, and not passed
        // over for the installed one either.
        ModuleCase{"BesideButOthersCouldChangeIt",
                   "/opt/z/bin/zolt",
                   {{},
                    {"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"},
                    {"/opt/z/bin/zolt-ui.so"}},
                   {Kind::Untrusted, "/opt/z/bin/zolt-ui.so"}},
        ModuleCase{"NoModule", "/usr/bin/zolt", {{}, {"/usr/bin/zolt"}}, {}},
        ModuleCase{"UnknownProgram", "", {{}, {"zolt-ui.so"}}, {}},
        ModuleCase{"RelativeProgram", "zolt", {{}, {"zolt", "zolt-ui.so"}}, {}},
        ModuleCase{"UnresolvedProgram", "/gone/zolt", {{}, {"/gone/zolt-ui.so"}}, {}}),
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
    EXPECT_EQ(UiModule::Choose(dir / "home/zolt", UiModule::Host::System()),
              (UiModule::Choice{Kind::Found, real + "/opt/lib/zolt/ui/zolt-ui.so"}));
    // A module others may write is refused.
    ASSERT_EQ(::chmod((dir / "opt/lib/zolt/ui/zolt-ui.so").c_str(), 0666), 0);
    EXPECT_EQ(UiModule::Choose(dir / "home/zolt", UiModule::Host::System()),
              (UiModule::Choice{Kind::Untrusted, real + "/opt/lib/zolt/ui/zolt-ui.so"}));
}

} // namespace
} // namespace zolt
