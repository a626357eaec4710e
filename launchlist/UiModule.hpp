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
        // Whether nobody but the user and root can have put the file at path
        // there or changed it since (PathTrust over the whole way).
        std::function<bool(const std::string& path)> trusted;

        [[nodiscard]] static Host System();
    };

    static constexpr std::string_view kFileName = "zolt-ui.so";
    // Where an install puts it, relative to the prefix that holds bin/.
    static constexpr std::string_view kInstalledFolder = "lib/zolt/ui";

    struct Choice {
        enum class Kind {
            Found,     // path is the module to load
            Missing,   // no module where the program looks
            Untrusted, // path is the module, but others could have changed it
        };
        Kind kind = Kind::Missing;
        std::string path;
        friend bool operator==(const Choice&, const Choice&) = default;
    };

    // The module for the program at programPath, from the folder of the file
    // it really is (a link to the program finds the program's own module):
    //  1. zolt-ui.so in that folder (the build tree, a portable folder);
    //  2. ../lib/zolt/ui/zolt-ui.so from that folder (an install: bin/ and
    //     lib/zolt/ui/ below one prefix).
    // The first that is a file, Found only when trusted: its code would run
    // with the user's rights, so one that others could have changed is
    // refused, never passed over for the next. Missing when neither is a
    // file, or programPath is not absolute or cannot be resolved.
    [[nodiscard]] static Choice Choose(std::string_view programPath, const Host& host);
};

} // namespace zolt
