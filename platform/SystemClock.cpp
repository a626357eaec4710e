#include "platform/SystemClock.hpp"

#include <chrono>

namespace zolt {

std::uint32_t SystemClock::MillisecondsSinceMidnightUtc() const {
    using namespace std::chrono;
    // The system clock counts no leap seconds, so every UTC day is 86,400,000 ms.
    const auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    constexpr std::int64_t kDay = 86'400'000;
    return static_cast<std::uint32_t>(((ms % kDay) + kDay) % kDay);
}

} // namespace zolt
