#include "launchlist/start/Startup.hpp"

#include "launchlist/discover/FindExecutables.hpp"
#include "launchlist/start/StartMessages.hpp"
#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/Error.hpp"

#include <algorithm>
#include <random>
#include <utility>

namespace zolt {

Startup::Startup(StartupServices services) : services_(std::move(services)) {}

std::string Startup::Create() {
    listSize_ = 0;
    chosenEntry_.clear();
    chosenKey_.clear();
    commandLine_.fill('\0');
    drawn_ = false;
    services_.settings.RequireTrusted();
    const SettingsFile::Reading list =
        services_.chosen ? services_.settings.Open(*std::exchange(services_.chosen, std::nullopt))
                         : services_.settings.Open();
    const std::int32_t count = list.ReadCount();
    std::vector<std::string> discovered;
    if (count != 0) {
        listSize_ = static_cast<std::size_t>(std::max(count, 0));
    } else {
        // The search takes seconds: what it finds is stored only where no
        // list appeared, and the one read did not change, meanwhile.
        const SettingsFile::Judged judged = list.Judgement();
        FindExecutables(services_.root, services_.rules, services_.walker, services_.directories,
                        services_.user, discovered);
        (void)services_.settings.WriteIni(discovered, judged);
        listSize_ = discovered.size();
    }

    std::mt19937 generator(services_.clock.MillisecondsSinceMidnightUtc());
    if (listSize_ == 0) {
        // The draw over an empty list can only give 0, which the list lacks.
        chosenIndex_ = 0;
        throw Error(IndexOutOfRangeMessage(chosenIndex_, services_.rules));
    }
    std::uniform_int_distribution<std::size_t> draw(0, listSize_ - 1);
    const std::size_t chosen = draw(generator);
    chosenIndex_ = static_cast<std::int32_t>(chosen);
    if (count != 0) {
        SettingsFile::Drawn drawn = list.ReadDrawn(chosenIndex_);
        chosenEntry_ = std::move(drawn.entry);
        chosenKey_ = "File" + std::to_string(drawn.key);
    } else {
        chosenEntry_ = std::move(discovered[chosen]);
    }

    std::string message =
        StartedMessage(FileNamePart(chosenEntry_, services_.rules), services_.rules);
    const std::string command = CutTo255(chosenEntry_);
    std::copy(command.begin(), command.end(), commandLine_.begin());
    drawn_ = true;
    return message;
}

void Startup::StartDrawn() {
    // An empty drawn entry is tried too: it names no file, which the user is
    // told rather than shown a start that never happened.
    if (!drawn_) {
        return;
    }
    const StartResult result = services_.launcher.Start(commandLine_.data());
    if (result.failure != StartFailure::None) {
        // An empty entry is named by the key it came from, so it can be found.
        const std::string named = commandLine_[0] == '\0' ? chosenKey_ : commandLine_.data();
        throw Error(StartFailedMessage(named, result.failure, result.systemText, services_.rules));
    }
}

} // namespace zolt
