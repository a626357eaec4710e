// A writer killed at any moment leaves the settings file holding exactly the
// old list or exactly the new one.
#include "launchlist/store/SettingsFile.hpp"
#include "support/ListReads.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <iostream>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zolt {
namespace {

std::vector<std::string> MakeList(std::size_t n, char tag) {
    std::vector<std::string> list;
    for (std::size_t i = 0; i < n; ++i) {
        list.push_back(std::string("/opt/") + tag + "/program-" + std::to_string(i));
    }
    return list;
}

TEST(CrashConsistencyTest, KilledWritersNeverLeaveAMixedOrBrokenFile) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    const auto a = MakeList(10'000, 'a');
    const auto b = MakeList(10'000, 'b');
    const auto start = std::chrono::steady_clock::now();
    settings.WriteIni(a);
    const auto writeMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();

    std::mt19937 rng(12345);
    // Spread the kills over a write's whole life, from before it starts to
    // just after it has finished (the rename included).
    std::uniform_int_distribution<long> delayMicros(0, writeMicros * 5 / 4 + 200);
    int killedMidWrite = 0;
    constexpr int kRuns = 200;
    for (int run = 0; run < kRuns; ++run) {
        const auto current = test::ReadList(settings);
        const bool isA = current == a;
        ASSERT_TRUE(isA || current == b) << "run " << run;
        const auto& next = isA ? b : a;

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            try {
                settings.WriteIni(next);
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicros(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ++killedMidWrite;
        } else {
            ASSERT_EQ(WEXITSTATUS(status), 0);
        }
    }
    const auto last = test::ReadList(settings);
    EXPECT_TRUE(last == a || last == b);
    // Many runs must really have been cut short, or the test proves little.
    EXPECT_GE(killedMidWrite, kRuns / 3);
    RecordProperty("killed", killedMidWrite);
    std::cout << "writers killed: " << killedMidWrite << " of " << kRuns << "\n";
}

} // namespace
} // namespace zolt
