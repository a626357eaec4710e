#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/PathWalk.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// The file that holds the windows, which the program loads once the drawn
// program has started. It runs with the program's rights, so which file that
// is gets decided here and nowhere else.
struct UiModule {
    static constexpr std::string_view kFileName = "zolt-ui.so";
    // Where an install puts it, relative to the prefix that holds bin/.
    static constexpr std::string_view kInstalledFolder = "lib/zolt/ui";

    struct Choice {
        enum class Kind {
            Found,      // path is the module to load
            Missing,    // no module where the program looks
            Untrusted,  // path is the module, but others could have changed it
            OpenFolder, // path is the program's folder, where others may add files
        };
        Kind kind = Kind::Missing;
        std::string path;
        // Found: the walk that judged the module, its file open for reading:
        // what is loaded is what was judged (SharedModule::Load).
        std::optional<Arrival> module;
    };

    // The module for the program whose file really lies in programFolder
    // (absolute, free of links: a link to the program finds the program's
    // own module). First the folder itself: the window toolkit, and the
    // libraries it loads, read files beside the program (qt.conf, plugin
    // folders such as platforms/ and imageformats/), so the program runs
    // only from a folder that nobody but the user and root can add files to
    // or have changed, over its whole way (PathTrust); otherwise OpenFolder.
    // Then:
    //  1. zolt-ui.so in that folder (the build tree, a portable folder);
    //  2. ../lib/zolt/ui/zolt-ui.so from that folder (an install: bin/ and
    //     lib/zolt/ui/ below one prefix).
    // The first that is a file, Found only when PathTrust trusts it for the
    // user: its code would run with the user's rights, so one that others
    // could have changed is refused, never passed over for the next. Missing
    // when neither is a file, or programFolder is not absolute (unknown).
    // Every look is a walk (walker) judged for user.
    [[nodiscard]] static Choice Choose(std::string_view programFolder, const Walker& walker,
                                       const UserFacts& user);
};

} // namespace zolt
