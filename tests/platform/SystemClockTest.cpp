#include "platform/SystemClock.hpp"

#include <ctime>
#include <gtest/gtest.h>

namespace zolt {
namespace {

TEST(SystemClockTest, MillisecondsSinceMidnightUtc) {
    const std::time_t before = std::time(nullptr);
    const std::uint32_t ms = SystemClock().MillisecondsSinceMidnightUtc();
    const std::time_t after = std::time(nullptr);
    EXPECT_LT(ms, 86'400'000u);
    // Whole seconds agree with time() (a midnight between the two reads aside).
    const auto seconds = static_cast<std::time_t>(ms / 1000);
    if (after % 86400 >= before % 86400) {
        EXPECT_GE(seconds, before % 86400);
        EXPECT_LE(seconds, after % 86400);
    }
}

} // namespace
} // namespace zolt
