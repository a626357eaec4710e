#pragma once

#include "platform/TextRules.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// What the choice of the settings file asks of the system.
struct SettingsHost {
    // An environment variable's value, or nothing when it is unset.
    std::function<std::optional<std::string>(const char* name)> environment;
    // Whether anything is at path (when unsure, that something is).
    std::function<bool(const std::string& path)> exists;
    // Whether the user may create a file in folder.
    std::function<bool(const std::string& folder)> acceptsNewFiles;

    // The running system: getenv, the file system, the user's access.
    [[nodiscard]] static SettingsHost System();
};

// Where this start keeps its list.
struct SettingsLocation {
    enum class Kind {
        // Beside the program (IniFileName): the folder is there already.
        BesideProgram,
        // In the user's configuration folder; folderToCreate is made private
        // (0700) on the first write.
        UserConfig,
        // Nowhere the program may use: reads find nothing and every write is
        // refused with an error naming path.
        Unusable,
    };
    Kind kind = Kind::Unusable;
    std::string path;
    std::string folderToCreate;

    // The settings file for the program at programPath, chosen in this order:
    //  1. the file beside the program (IniFileName), when anything is there,
    //     even a file the user may not write (a list an administrator shares);
    //  2. that same file, when the user may create files in its folder;
    //  3. $XDG_CONFIG_HOME/zolt/<program file name with its extension replaced
    //     by ".INI">, where XDG_CONFIG_HOME counts only when absolute; else
    //     $HOME/.config in its place, HOME counting only when absolute.
    // Unusable when programPath is not absolute (the program's own path is
    // unknown: the path named is IniFileName of its file name, "zolt.INI" for
    // none), or when rule 3 finds no usable home (the path named is
    // "~/.config/zolt/<name>.INI").
    [[nodiscard]] static SettingsLocation Choose(std::string_view programPath,
                                                 const TextRules& rules, const SettingsHost& host);
};

} // namespace zolt
