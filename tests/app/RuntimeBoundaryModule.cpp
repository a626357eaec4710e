// The module side of the runtime boundary: built as zolt-ui.so is (the shared
// C++ runtime, its own symbols hidden), it takes the program's strings, calls
// into the program's code, catches what that code throws, and hands back a
// string its own runtime made.
#include "app/RuntimeBoundary.hpp"

#include <stdexcept>

extern "C" __attribute__((visibility("default"))) int
zolt_fixture_cross(const zolt::test::ProgramSide* program, std::string* out) noexcept {
    try {
        std::string seen = program->Name();
        seen += " | ";
        try {
            program->Fail();
            seen += "nothing thrown";
        } catch (const std::exception& e) {
            seen += e.what();
        }
        seen += " | ";
        try {
            throw std::logic_error("thrown by the module");
        } catch (const std::exception& e) {
            seen += e.what();
        }
        *out = std::move(seen);
        return 0;
    } catch (...) {
        return 1;
    }
}
