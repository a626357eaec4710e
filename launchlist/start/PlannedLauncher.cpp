/*
 * Plans a command line, then hands the planned file and argv to the spawner and turns its error
 * into a result.
 */
#include "launchlist/start/PlannedLauncher.hpp"

namespace zolt {

StartResult PlannedLauncher::Start(const char* commandLine) {
    // A null commandLine is planned as an empty one, which gives NoSuchFile.
    const StartPlan::Command command =
        StartPlan::Plan(commandLine == nullptr ? "" : commandLine, facts_, services_);
    if (command.file.empty()) {
        return {command.failure, 0, {}};
    }
    const int error = spawner_.Start(command.file, command.argv);
    return error == 0 ? StartResult{}
                      : StartResult{StartFailure::Refused, error, spawner_.ErrorText(error)};
}

} // namespace zolt
