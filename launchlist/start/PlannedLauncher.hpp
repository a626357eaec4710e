#pragma once

#include "platform/Launcher.hpp"
#include "platform/StartFacts.hpp"

#include <memory>

namespace zolt {

// Starts a command line as StartPlan::Plan decides, over the facts it is
// given, with ProcessStarter.
class PlannedLauncher final : public Launcher {
public:
    explicit PlannedLauncher(std::unique_ptr<const StartFacts> facts);

    void Start(const char* commandLine) override;

private:
    std::unique_ptr<const StartFacts> facts_;
};

} // namespace zolt
