#pragma once

#include "platform/Launcher.hpp"

#include <string>
#include <vector>

namespace zolt::test {

// Records every command line it is asked to start and starts nothing.
class RecordingLauncher : public Launcher {
public:
    void Start(const char* commandLine) override { started.emplace_back(commandLine); }

    std::vector<std::string> started;
};

} // namespace zolt::test
