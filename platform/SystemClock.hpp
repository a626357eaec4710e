#pragma once

#include "platform/Clock.hpp"

namespace zolt {

// The real-time clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] std::uint32_t MillisecondsSinceMidnightUtc() const override;
};

} // namespace zolt
