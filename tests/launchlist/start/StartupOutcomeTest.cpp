#include "launchlist/start/StartupOutcome.hpp"

#include "platform/HostCodeset.hpp"
#include "support/MemoryTree.hpp"
#include "support/RecordingLauncher.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <new>
#include <stdexcept>

namespace zolt {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// A fixed time gives each run the same draw. The lists here hold at most one entry, so the time
// cannot change which one is started.
class ZeroClock final : public Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() const override { return 0; }
};

// Records the start, then fails the way a starter that runs out of memory would.
class ThrowingLauncher final : public test::RecordingLauncher {
public:
    StartResult Start(const char* commandLine) override {
        (void)RecordingLauncher::Start(commandLine);
        // Thrown after the recording, so a test can still see that the start was attempted.
        throw std::bad_alloc();
    }
};

class StartupOutcomeTest : public testing::Test {
protected:
    [[nodiscard]] StartupOutcome Run(const std::string& settings, Launcher& starter) {
        test::WriteBytes(path, settings);
        Startup startup(StartupServices{test::RealSettings(path, rules), std::nullopt, "C:\\",
                                        rules, tree.User(), tree, tree, starter, clock});
        return StartupOutcome::Run(startup);
    }
    // Messages are composed in the rules' code page 932: as the window shows them.
    [[nodiscard]] std::string Shown(const std::string& host) const {
        return Utf8FromHost(host, rules);
    }

    const TextRules rules = TextRules::Windows932();
    test::TempDir dir;
    std::string path = dir / "zolt.INI";
    test::MemoryTree tree;
    test::RecordingLauncher launcher;
    ZeroClock clock;
};

TEST_F(StartupOutcomeTest, StartsTheDrawnEntryAndGivesTheMessageLine) {
    const StartupOutcome outcome =
        Run("[ItemCount]\nCount=1\n[Item]\nFile0=C:\\GAMES\\SOL.EXE\n", launcher);
    EXPECT_EQ(Shown(outcome.message), "SOL.EXEを起動してみました。");
    EXPECT_EQ(outcome.error, std::nullopt);
    EXPECT_THAT(launcher.started, ElementsAre("C:\\GAMES\\SOL.EXE"));
}

TEST_F(StartupOutcomeTest, AnErrorInTheCreationStepStartsNothingAndIsKeptForTheErrorBox) {
    const StartupOutcome outcome = Run("[ItemCount]\nCount=-1\n", launcher);
    EXPECT_EQ(outcome.message, "");
    // Stops the test here when there is no error, because the next check dereferences the
    // optional.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(Shown(*outcome.error), "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)");
    EXPECT_THAT(launcher.started, IsEmpty());
}

// The start was tried but is not known to have happened: the error box says
// so, and the message line claims nothing.
TEST_F(StartupOutcomeTest, AStartThatFailsLeavesNoMessageLineAndSaysWhy) {
    launcher.result = {StartFailure::NotExecutable, 0};
    const StartupOutcome refused =
        Run("[ItemCount]\nCount=1\n[Item]\nFile0=C:\\GAMES\\SOL.EXE\n", launcher);
    EXPECT_EQ(refused.message, "");
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(Shown(*refused.error),
              "C:\\GAMES\\SOL.EXE を起動できません (実行できるファイルではありません)");
    EXPECT_THAT(launcher.started, ElementsAre("C:\\GAMES\\SOL.EXE"));

    ThrowingLauncher throwing;
    const StartupOutcome thrown =
        Run("[ItemCount]\nCount=1\n[Item]\nFile0=C:\\GAMES\\SOL.EXE\n", throwing);
    EXPECT_EQ(thrown.message, "");
    // The text of what() differs between standard libraries, so it is asked for here and not
    // spelled out.
    EXPECT_EQ(thrown.error, std::bad_alloc().what());
    EXPECT_THAT(throwing.started, ElementsAre("C:\\GAMES\\SOL.EXE"));
}

} // namespace
} // namespace zolt
