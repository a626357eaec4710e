#pragma once

#include "launchlist/start/Launcher.hpp"

#include <string>
#include <vector>

namespace zolt::test {

// Records every command line it is asked to start, starts nothing and
// answers result.
class RecordingLauncher : public Launcher {
public:
    StartResult Start(const char* commandLine) override {
        started.emplace_back(commandLine);
        return result;
    }

    std::vector<std::string> started;
    StartResult result;
};

} // namespace zolt::test
