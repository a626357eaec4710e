#pragma once

namespace zolt {

// Starts a command line and forgets it: the outcome is never reported.
class Launcher {
public:
    virtual ~Launcher() = default;
    // commandLine is NUL-terminated; an empty one starts nothing.
    virtual void Start(const char* commandLine) = 0;
};

} // namespace zolt
