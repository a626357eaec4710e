#pragma once

#include "platform/SettingsFacts.hpp"
#include "platform/TextRules.hpp"

#include <string>
#include <string_view>

namespace zolt {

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
        // The list at path is one that someone other than the user and root
        // could have written: it is neither read nor written.
        Untrusted,
    };
    Kind kind = Kind::Unusable;
    std::string path;
    std::string folderToCreate;

    // The settings file for the program at programPath, chosen in this order:
    //  1. the file beside the program (IniFileName), when anything is there,
    //     even a file the user may not write (a list an administrator shares);
    //  2. that same file, when the user may create files in its folder and
    //     PathTrust trusts that folder and the way to it;
    //  3. $XDG_CONFIG_HOME/zolt/<program file name with its extension replaced
    //     by ".INI">, where XDG_CONFIG_HOME counts only when absolute; else
    //     $HOME/.config in its place, HOME counting only when absolute.
    // A list found in 1 or 3 is Untrusted, and no other is looked for, when
    // it is a regular file (links followed) that PathTrust does not trust, or
    // when the way to it cannot be read. Anything else there (a folder, a
    // fifo) is kept as before: reads find nothing and writes are refused.
    // Unusable when programPath is not absolute (the program's own path is
    // unknown: the path named is IniFileName of its file name, "zolt.INI" for
    // none), or when rule 3 finds no usable home (the path named is
    // "~/.config/zolt/<name>.INI").
    // The settings path for an executable: its extension (from the last "."
    // with no separator after it) replaced by ".INI", or ".INI" appended when
    // there is none. Whole under the host's rules, however long; cut to 255
    // bytes only under rules that cut the program's own paths (Windows).
    [[nodiscard]] static std::string IniFileName(std::string_view executablePath,
                                                 const TextRules& rules);

    [[nodiscard]] static SettingsLocation
    Choose(std::string_view programPath, const TextRules& rules, const SettingsFacts& system);
};

} // namespace zolt
