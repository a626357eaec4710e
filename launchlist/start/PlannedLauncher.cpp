/*
 * Plans a command line over the owned facts, then returns the plan's failure or starts the planned
 * file and reports the outcome.
 */
#include "launchlist/start/PlannedLauncher.hpp"

#include "launchlist/start/StartPlan.hpp"
#include "platform/ProcessStarter.hpp"

#include <utility>

namespace zolt {

PlannedLauncher::PlannedLauncher(std::unique_ptr<const StartFacts> facts)
    : facts_(std::move(facts)) {}

StartResult PlannedLauncher::Start(const char* commandLine) {
    // A null line is planned as an empty one, which fails as NoSuchFile.
    const StartPlan::Command command =
        StartPlan::Plan(commandLine == nullptr ? "" : commandLine, *facts_);
    if (command.file.empty()) {
        return {command.failure};
    }
    const int error = ProcessStarter::Start(command.file, command.argv);
    return error == 0 ? StartResult{} : StartResult{StartFailure::Refused, error};
}

} // namespace zolt
