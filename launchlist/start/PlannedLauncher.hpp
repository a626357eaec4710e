#pragma once

#include "launchlist/start/Launcher.hpp"
#include "launchlist/start/StartPlan.hpp"
#include "platform/ProcessStarter.hpp"

namespace zolt {

// Starts a command line as StartPlan::Plan decides, over the facts and
// services it is given, with spawner. A line the plan starts nothing for
// fails as the plan says why; a start the system refuses is Refused with its
// errno and the system's text for it. Into a terminal, the terminal is what
// starts: what the program then does is the helper's to report, in the
// terminal. The services and the spawner must outlive the launcher.
class PlannedLauncher final : public Launcher {
public:
    PlannedLauncher(StartFacts facts, StartServices services, const Spawner& spawner)
        : facts_(std::move(facts)), services_(services), spawner_(spawner) {}

    [[nodiscard]] StartResult Start(const char* commandLine) override;

private:
    StartFacts facts_;
    StartServices services_;
    const Spawner& spawner_;
};

} // namespace zolt
