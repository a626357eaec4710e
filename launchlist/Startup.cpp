/*
 * Loads the launch list, or discovers and stores it when the count is 0, then draws one entry and
 * starts it. Create must run before Show, which sees only the buffer Create filled.
 */
#include "Startup.hpp"

#include "Error.hpp"
#include "FindExecutables.hpp"
#include "Texts.hpp"

#include <algorithm>
#include <random>

namespace zolt {

Startup::Startup(StartupServices services) : services_(std::move(services)) {}

std::string Startup::Create() {
    fileList_.clear();
    commandLine_.fill('\0');
    const std::int32_t count = services_.settings.ReadCount();
    // A negative count also comes here; ReadIni then returns nothing and the list error follows,
    // without a discovery.
    if (count != 0) {
        fileList_ = services_.settings.ReadIni(count);
    } else {
        FindExecutables(services_.root, services_.rules, services_.directories, fileList_);
        services_.settings.WriteIni(fileList_);
    }

    std::mt19937 generator(services_.clock.MillisecondsSinceMidnightUtc());
    if (fileList_.empty()) {
        // The draw over an empty list can only give 0, which the list lacks.
        chosenIndex_ = 0;
        throw Error(IndexOutOfRangeMessage(chosenIndex_));
    }
    // Both bounds are inclusive, so three entries draw from 0 to 2.
    std::uniform_int_distribution<std::size_t> draw(0, fileList_.size() - 1);
    chosenIndex_ = static_cast<std::int32_t>(draw(generator));

    const std::string& entry = fileList_[static_cast<std::size_t>(chosenIndex_)];
    std::string message = StartedMessage(FileNamePart(entry, services_.rules));
    const std::string command = CutTo255(entry);
    // At most 255 bytes go into the zeroed 256, so a terminating NUL remains.
    std::copy(command.begin(), command.end(), commandLine_.begin());
    return message;
}

void Startup::Show() {
    if (commandLine_.front() != '\0') {
        services_.launcher.Start(commandLine_.data());
    }
}

} // namespace zolt
