#include "launchlist/UiModule.hpp"

#include "TempDir.hpp"
#include "TestNames.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <set>
#include <string>

namespace zolt {
namespace {

// A system of a few names: where links lead, which files exist.
struct Facts {
    std::map<std::string, std::string> links;
    std::set<std::string> files;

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
        };
    }
};

struct ModuleCase {
    const char* name;
    const char* program;
    Facts facts;
    std::optional<std::string> module;
    friend void PrintTo(const ModuleCase& c, std::ostream* os) { *os << c.name; }
};

class UiModuleTest : public testing::TestWithParam<ModuleCase> {};

TEST_P(UiModuleTest, ChoosesTheModuleFile) {
    EXPECT_EQ(UiModule::Choose(GetParam().program, GetParam().facts.Host()), GetParam().module);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UiModuleTest,
    testing::Values(
        ModuleCase{"BesideTheProgram",
                   "/home/u/zolt/zolt",
                   {{}, {"/home/u/zolt/zolt", "/home/u/zolt/zolt-ui.so"}},
                   "/home/u/zolt/zolt-ui.so"},
        ModuleCase{"Installed",
                   "/usr/bin/zolt",
                   {{}, {"/usr/bin/zolt", "/usr/lib/zolt/ui/zolt-ui.so"}},
                   "/usr/lib/zolt/ui/zolt-ui.so"},
        ModuleCase{
            "BesideComesFirst",
            "/opt/z/bin/zolt",
            {{}, {"/opt/z/bin/zolt", "/opt/z/bin/zolt-ui.so", "/opt/z/lib/zolt/ui/zolt-ui.so"}},
            "/opt/z/bin/zolt-ui.so"},
        ModuleCase{"ProgramInTheRoot",
                   "/zolt",
                   {{}, {"/zolt", "/lib/zolt/ui/zolt-ui.so"}},
                   "/lib/zolt/ui/zolt-ui.so"},
        // A link to the program, and a program in a linked folder, find
        // the program's own module, not one beside the link.
        ModuleCase{"ThroughALink",
                   "/home/u/bin/zolt",
                   {{{"/home/u/bin/zolt", "/opt/z/bin/zolt"}},
                    {"/opt/z/bin/zolt", "/opt/z/lib/zolt/ui/zolt-ui.so", "/home/u/bin/zolt-ui.so"}},
                   "/opt/z/lib/zolt/ui/zolt-ui.so"},
        ModuleCase{"NoModule", "/usr/bin/zolt", {{}, {"/usr/bin/zolt"}}, std::nullopt},
        ModuleCase{"UnknownProgram", "", {{}, {"zolt-ui.so"}}, std::nullopt},
        ModuleCase{"RelativeProgram", "zolt", {{}, {"zolt", "zolt-ui.so"}}, std::nullopt},
        ModuleCase{"UnresolvedProgram", "/gone/zolt", {{}, {"/gone/zolt-ui.so"}}, std::nullopt}),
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
              real + "/opt/lib/zolt/ui/zolt-ui.so");
}

} // namespace
} // namespace zolt
