#pragma once

#include "launchlist/trust/PathTrust.hpp"
#include "platform/PathWalk.hpp"
#include "platform/SettingsFacts.hpp"
#include "platform/TextRules.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zolt {

// Where this start keeps its list.
struct SettingsLocation {
    enum class Kind {
        // Beside the program (IniFileName): the folder is there already.
        BesideProgram,
        // In the user's configuration folder; the missing folders of
        // folderToCreate are made private (0700) on the first write.
        UserConfig,
        // Nowhere the program may use: reads find nothing and every write is
        // refused with an error naming path.
        Unusable,
        // The list at path is one that someone other than the user and root
        // could have written, or would be made where others can: it is
        // neither read nor written.
        Untrusted,
    };
    Kind kind = Kind::Unusable;
    std::string path;
    std::string folderToCreate;
    // Where a rewrite in place keeps what it needs to put the old list back:
    // $XDG_STATE_HOME/zolt (else ~/.local/state/zolt), made private when
    // first needed. Empty: no list is rewritten in place.
    std::string records{};

    // What a walk down a list's path, judged by PathTrust, found there.
    enum class ListAt {
        // A regular file the rule trusts: the list.
        Trusted,
        // Something of the user's or root's that is no list (a folder, a
        // fifo, a link leading nowhere): read as nothing, never written.
        Other,
        // Nothing, in a folder where only the user and root can add a name:
        // a new list may be made there.
        Free,
        // Nothing, in a folder where others can add names (sticky): a list
        // made there could have been taken first, or be later.
        Open,
        // A folder of the way is missing, named by the path itself: made on
        // a write that makes folders.
        MissingWay,
        // The rule refused the entry there or a step of its way.
        Refused,
        // The way could not be gone: unreadable, a loop, a file for a folder.
        Unknown,
    };
    [[nodiscard]] static ListAt Look(const PathTrust::Judge& judge, const Arrival& walk);

    // The settings path for an executable: its extension (from the last "."
    // with no separator after it) replaced by ".INI", or ".INI" appended when
    // there is none. Whole under the host's rules, however long; cut to 255
    // bytes only under rules that cut the program's own paths (Windows).
    [[nodiscard]] static std::string IniFileName(std::string_view executablePath,
                                                 const TextRules& rules);

    // A location, and the walk that judged it: where it is the file's own
    // walk, opened for reading, the start reads the list from it
    // (SettingsFile::Open), so the list is walked once.
    struct Chosen;

    // The settings file for the program at programPath, chosen in this order,
    // each place judged by a walk down its path (Look):
    //  1. the file beside the program (IniFileName), when anything is there,
    //     even a file the user may not write (a list an administrator shares);
    //  2. that same file, when the user may create files in its folder and
    //     only the user and root can add names there (Free);
    //  3. $XDG_CONFIG_HOME/zolt/<program file name with its extension replaced
    //     by ".INI">, where XDG_CONFIG_HOME counts only when absolute; else
    //     $HOME/.config in its place, HOME counting only when absolute.
    // Untrusted, and no other place is looked for, when what is at 1 or 3 is
    // Refused or Unknown; when 3 holds no list, also where its folders are
    // Refused or Unknown, or its own folder Open. Anything else there (Other)
    // is kept as before: reads find nothing and writes are refused.
    // Unusable when programPath is not absolute (the program's own path is
    // unknown: the path named is IniFileName of its file name, "zolt.INI" for
    // none), or when rule 3 finds no usable home (the path named is
    // "~/.config/zolt/<name>.INI"). A usable location gets its records
    // folder.
    [[nodiscard]] static Chosen Choose(std::string_view programPath, const TextRules& rules,
                                       const SettingsFacts& facts, const Walker& walker);
};

struct SettingsLocation::Chosen {
    SettingsLocation location;
    // The walk of location.path, for BesideProgram and UserConfig.
    std::optional<Arrival> walk;
};

} // namespace zolt
