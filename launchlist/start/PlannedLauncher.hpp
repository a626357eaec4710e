#pragma once

#include "platform/Launcher.hpp"
#include "platform/StartFacts.hpp"

#include <memory>

namespace zolt {

// Starts a command line as StartPlan::Plan decides, over the facts it is
// given, with ProcessStarter. A line the plan starts nothing for fails as the
// plan says why; a start the system refuses is Refused with its errno. Into a
// terminal, the terminal is what starts: what the program then does is the
// helper's to report, in the terminal.
class PlannedLauncher final : public Launcher {
public:
    explicit PlannedLauncher(std::unique_ptr<const StartFacts> facts);

    [[nodiscard]] StartResult Start(const char* commandLine) override;

private:
    std::unique_ptr<const StartFacts> facts_;
};

} // namespace zolt
