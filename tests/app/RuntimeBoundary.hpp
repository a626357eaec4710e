#pragma once

// What the runtime boundary's program and module share: the program's object
// the module calls into, as zolt hands its windows the walker.

#include <string>

namespace zolt::test {

class ProgramSide {
public:
    ProgramSide() = default;
    ProgramSide(const ProgramSide&) = default;
    ProgramSide& operator=(const ProgramSide&) = default;
    virtual ~ProgramSide() = default;
    // A string the program's runtime made.
    [[nodiscard]] virtual std::string Name() const = 0;
    // Throws std::runtime_error from the program's runtime.
    virtual void Fail() const = 0;
};

} // namespace zolt::test

// The module's entry: fills out with what it saw (made by the module's
// runtime), and returns 0 when every crossing worked. Never throws.
using ZoltFixtureCross = int(const zolt::test::ProgramSide* program, std::string* out) noexcept;
inline constexpr const char* kZoltFixtureCrossSymbol = "zolt_fixture_cross";
