#include "launchlist/start/PlannedLauncher.hpp"

#include "launchlist/start/StartPlan.hpp"
#include "platform/ProcessStarter.hpp"

#include <utility>

namespace zolt {

PlannedLauncher::PlannedLauncher(std::unique_ptr<const StartFacts> facts)
    : facts_(std::move(facts)) {}

void PlannedLauncher::Start(const char* commandLine) {
    if (commandLine == nullptr) {
        return;
    }
    const StartPlan::Command command = StartPlan::Plan(commandLine, *facts_);
    ProcessStarter::Start(command.file, command.argv);
}

} // namespace zolt
