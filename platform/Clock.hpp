#pragma once

#include <cstdint>

namespace zolt {

// The clock that seeds the draw.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual std::uint32_t MillisecondsSinceMidnightUtc() const = 0;
};

} // namespace zolt
