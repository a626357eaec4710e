#pragma once

#include <stdexcept>
#include <string>

namespace zolt {

// A failure the user is told about. The message is final user-visible text in
// the host's 8-bit code page; the window layer shows it in the error box.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
};

} // namespace zolt
