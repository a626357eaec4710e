#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// The file that holds the windows, which the program loads once the drawn
// program has started. It runs with the program's rights, so which file that
// is gets decided here and nowhere else.
struct UiModule {
    // What the choice asks of the system.
    struct Host {
        // The path with every symbolic link resolved; nothing when it cannot be.
        std::function<std::optional<std::string>(const std::string& path)> realPath;
        // Whether path is a regular file (after links).
        std::function<bool(const std::string& path)> isFile;

        [[nodiscard]] static Host System();
    };

    static constexpr std::string_view kFileName = "zolt-ui.so";
    // Where an install puts it, relative to the prefix that holds bin/.
    static constexpr std::string_view kInstalledFolder = "lib/zolt/ui";

    // The module for the program at programPath, from the folder of the file
    // it really is (a link to the program finds the program's own module):
    //  1. zolt-ui.so in that folder (the build tree, a portable folder);
    //  2. ../lib/zolt/ui/zolt-ui.so from that folder (an install: bin/ and
    //     lib/zolt/ui/ below one prefix).
    // The first that is a file; nothing when neither is, or programPath is
    // not absolute or cannot be resolved.
    [[nodiscard]] static std::optional<std::string> Choose(std::string_view programPath,
                                                           const Host& host);
};

} // namespace zolt
