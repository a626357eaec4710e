#include "platform/SharedModule.hpp"

#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <stdexcept>

namespace zolt {
namespace {

using Answer = int();

// The module at path as the program loads its windows: walked to, opened for
// reading, loaded from that descriptor.
SharedModule Load(const std::string& path) {
    FollowAll follow;
    return SharedModule::Load(test::Files().Read(path, follow));
}

TEST(SharedModuleTest, LoadsAModuleAndFindsWhatItExports) {
    const SharedModule module = Load(ZOLT_FIXTURE_MODULE);
    auto* const answer = reinterpret_cast<Answer*>(module.Symbol("zolt_fixture_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(module.Symbol("zolt_fixture_question"), nullptr);
}

// The loader's own words name the file and what is wrong with it.
TEST(SharedModuleTest, ACorruptOrMissingModuleIsAnErrorNamingIt) {
    const test::TempDir dir;
    const std::string notElf = dir / "not-elf.so";
    test::WriteBytes(notElf, "#!/bin/sh\n");
    for (const std::string& path : {notElf, dir / "missing.so"}) {
        try {
            (void)Load(path);
            ADD_FAILURE() << path << " loaded";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
}

} // namespace
} // namespace zolt
