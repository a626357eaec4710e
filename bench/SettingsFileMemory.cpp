// One settings file read or rewritten as a start and the dialog do, for
// settings_memory.sh to measure what that costs in memory and time; each
// reads from one open of the file:
//   zolt_settings_memory FILE start   the count, then the last entry alone
//   zolt_settings_memory FILE load    the count, then every entry (the dialog)
//   zolt_settings_memory FILE store   load, then the same list written back
//                                     over what was loaded (OK)
#include "launchlist/store/Error.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"

#include <cstdio>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        (void)std::fprintf(stderr, "usage: %s FILE start|load|store\n", argv[0]);
        return 2;
    }
    const zolt::SystemWalker walker;
    const zolt::SettingsFile settings(argv[1], zolt::TextRules::Posix(), walker,
                                      zolt::UserFacts::OfThisProcess());
    const std::string_view act = argv[2];
    const zolt::SettingsFile::Reading reading = settings.Open();
    const std::int32_t count = reading.ReadCount();
    if (act == "start") {
        const std::string entry = reading.ReadEntry(count > 0 ? count - 1 : 0);
        (void)std::printf("count %d, last entry %zu bytes\n", count, entry.size());
        return 0;
    }
    std::vector<std::string> list;
    for (zolt::SettingsFile::Run& run : reading.ReadRuns(count)) {
        list.push_back(std::move(run.entry));
    }
    (void)std::printf("count %d, %zu entries loaded\n", count, list.size());
    if (act == "store") {
        try {
            settings.WriteIni(list, reading.Judgement());
        } catch (const zolt::Error& e) {
            (void)std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
    }
    return 0;
}
