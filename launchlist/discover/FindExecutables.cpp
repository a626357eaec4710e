#include "launchlist/discover/FindExecutables.hpp"

#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "launchlist/trust/PathTrust.hpp"
#include "platform/AsciiCase.hpp"

#include <array>
#include <sys/stat.h>

namespace zolt {

namespace {

enum class Rules { Windows, Linux };

// Folders of the system's own machinery; see the header for why.
bool IsSystemFolderName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kNames{"sbin",  "etc",   "boot",   "lib",
                                                            "lib32", "lib64", "libx32", "libexec"};
    for (const std::string_view system : kNames) {
        if (name == system) {
            return true;
        }
    }
    return false;
}

// The file systems that only expose the kernel's own state.
bool IsPseudoFileSystem(std::string_view type) {
    static constexpr std::array<std::string_view, 13> kTypes{
        "proc",    "sysfs",      "devtmpfs", "devpts", "cgroup",   "cgroup2", "debugfs",
        "tracefs", "securityfs", "pstore",   "bpf",    "configfs", "mqueue"};
    for (const std::string_view pseudo : kTypes) {
        if (type == pseudo) {
            return true;
        }
    }
    return false;
}

bool IsDots(std::string_view name) {
    return name == "." || name == "..";
}

// Everything that needs nothing but the name and the listing's rules.
bool Hidden(FolderEntry& entry, Rules rules) {
    if (rules == Rules::Linux) {
        return entry.Name().starts_with('.') && !IsDots(entry.Name());
    }
    return (entry.WindowsAttributes() & kAttrHidden) != 0;
}

// A folder the walk may enter: a real folder, neither hidden nor system.
// The cheap questions first: the name, the kind readdir gave, then statfs.
bool Searchable(FolderEntry& entry, Rules rules) {
    if (Hidden(entry, rules) || entry.Kind() != FileKind::Directory) {
        return false;
    }
    if (rules == Rules::Windows) {
        return (entry.WindowsAttributes() & kAttrSystem) == 0;
    }
    return !IsSystemFolderName(entry.Name()) && !IsPseudoFileSystem(entry.FileSystem());
}

struct Level3 {
    Rules rules;
    PathTrust::Judge& judge;
    PathTrust::Standing standing; // in the listed folder
    const Walker& walker;
    const std::string& folder; // the listed folder's path as the list keeps it
};

bool HasExeExtension(std::string_view name) {
    return name.size() >= 4 && AsciiEqualIgnoringCase(name.substr(name.size() - 4), ".EXE");
}

// An executable nobody but the user and root can have planted or changed,
// whose name nobody else can take later. The cheap questions first: the name
// and kind from readdir, one lstat per candidate, access() only for files
// that have an execute bit at all (none means the user may not execute it),
// and for a link its own owner before anything follows it, then the walk of
// its whole way.
bool Collectable(FolderEntry& file, const Level3& at) {
    if (IsDots(file.Name()) || Hidden(file, at.rules)) {
        return false;
    }
    const FileKind kind = file.Kind();
    if (kind != FileKind::Regular && kind != FileKind::Link) {
        return false;
    }
    if (at.rules == Rules::Windows &&
        (!HasExeExtension(file.Name()) || (file.WindowsAttributes() & kAttrSystem) != 0)) {
        return false;
    }
    const auto own = file.Owner();
    if (kind == FileKind::Regular) {
        if (!own || !at.standing.Holds(*own) ||
            (at.rules == Rules::Linux && (own->mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)) {
            return false;
        }
        return at.rules == Rules::Windows || file.UserMayExecute();
    }
    // A link another user could replace is dismissed before it is
    // followed: chains they plant cost nothing.
    if (!own || !at.standing.Keeps(*own)) {
        return false;
    }
    const Arrival target = at.walker.Walk(at.folder + file.Name(), at.judge, {.execute = true});
    return at.judge.Holds(target) && at.judge.Lasting(target) &&
           (at.rules == Rules::Windows || target.mayExecute());
}

} // namespace

void FindExecutables(std::string_view root, const TextRules& rules, const Walker& walker,
                     const DirectoryEnumerator& directories, const UserFacts& user,
                     std::vector<std::string>& list) {
    const Rules which = rules.IsSeparator('\\') ? Rules::Windows : Rules::Linux;
    const char sep = rules.PathSeparator();
    const std::string base(root);
    const PathTrust trust(user);
    PathTrust::Judge judge(trust);
    const Arrival top = walker.List(base, judge);
    if (!judge.Entered(top) || !judge.Lasting(top)) {
        return;
    }
    FollowAll follow;
    const auto level1s = directories.Open(top);
    while (FolderEntry* level1 = level1s->Next()) {
        if (IsDots(level1->Name()) || !Searchable(*level1, which)) {
            continue;
        }
        const std::string folder = base + level1->Name() + sep;
        const Arrival inFolder = walker.Step(top, level1->Name(), judge, {.list = true});
        // Nothing reached through a folder others may add to is kept: a name
        // freed there could be anyone's at the next start. Such a folder, and
        // one the rule does not trust, still leads back to the root through
        // its "..", which nobody can repoint: it is read only as far as that.
        const bool keeps = judge.Entered(inFolder) && judge.Lasting(inFolder);
        const std::optional<Arrival> looked =
            keeps ? std::nullopt
                  : std::optional(walker.Step(top, level1->Name(), follow, {.list = true}));
        const auto level2s = directories.Open(keeps ? inFolder : *looked);
        while (FolderEntry* level2 = level2s->Next()) {
            const std::string& name = level2->Name();
            if (!keeps && name != "..") {
                continue;
            }
            std::optional<Arrival> sub;
            const Arrival* in = name == "." ? &inFolder : name == ".." ? &top : nullptr;
            if (in == nullptr && Searchable(*level2, which)) {
                in = &sub.emplace(walker.Step(inFolder, name, judge, {.list = true}));
            }
            if (in != nullptr && judge.Entered(*in) && judge.Lasting(*in)) {
                const std::string listed = folder + name + sep;
                const std::string& prefix = name == "." ? folder : listed;
                const Level3 at{which, judge, judge.In(in->note()), walker, listed};
                const auto files = directories.Open(*in);
                while (FolderEntry* file = files->Next()) {
                    // Only a path the settings file gives back whole: a longer
                    // one would be cut when read, naming another file, and one
                    // a read would change could name another program.
                    if (prefix.size() + file->Name().size() > kMaxPathBytes ||
                        !Collectable(*file, at)) {
                        continue;
                    }
                    std::string path = prefix + file->Name();
                    if (SettingsFile::Storable(path)) {
                        list.push_back(std::move(path));
                    }
                }
            }
            if (!keeps) {
                break;
            }
        }
    }
}

} // namespace zolt
