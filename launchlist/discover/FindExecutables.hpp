#pragma once

#include "platform/AccountFacts.hpp"
#include "platform/DirectoryEnumerator.hpp"
#include "platform/PathWalk.hpp"
#include "platform/TextRules.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// Appends to list every executable two folder levels below root, in the order
// the listings return them. root ends with a separator ("/" or "C:\").
//
// The walk: for each level-1 folder D of root and each level-2 entry S of
// root+D, the executables of root+D+sep+S are appended as
// root+D+sep+S+sep+name, except that S = "." gives root+D+sep+name; ".." is
// used as a name like any other, so the root's own executables come once per
// level-1 folder. The root's own "." and ".." are no level-1 folders. A
// level-1 folder none of whose own entries could be kept (one PathTrust does
// not trust, or one others may add names to, like /tmp) is read only as far
// as its "..". Only
// folders are entered (a link to a folder never is); hidden and system
// entries are skipped at every level. Nothing is sorted, de-duplicated or
// cut. A path the settings file could not give back whole is left out: one
// over 255 bytes (a read would cut it), or one a read would change (a line
// break in it, or a trailing blank that a read would trim).
//
// Which rules apply follows rules: a "\" separator means the Windows rules,
// else the Linux ones.
// - Hidden: Windows, the hidden attribute; Linux, a name starting with ".".
// - System: Windows, the system attribute; Linux, a folder named "sbin"
//   (administration programs such as reboot or poweroff), "etc", "boot",
//   "lib", "lib32", "lib64", "libx32" or "libexec" (configuration hooks,
//   maintenance jobs and helpers that the file system hierarchy reserves for
//   the system and for other programs; they do real work when started bare),
//   or a folder on one of the kernel's pseudo file systems (proc, sysfs,
//   devtmpfs, devpts, cgroup, cgroup2, debugfs, tracefs, securityfs, pstore,
//   bpf, configfs, mqueue).
// - An executable ("*.EXE"): Windows, a file (links followed) whose name ends
//   with ".EXE" in any case; Linux, a regular file (links followed) that the
//   user may execute.
// - Under both, only what PathTrust trusts for user over the whole path,
//   root included: nobody but the user and root can have planted or changed
//   it. And only by a Lasting way (PathTrust::Standing): the list is kept for
//   later starts, and a name freed in a folder others may add to, such as
//   /tmp, could be taken by anyone by then; a link in one is not followed at
//   all.
// Every folder is reached by a walk (walker) and listed from what the walk
// opened (directories); every link by a walk of its path.
// Anything else is skipped silently.
void FindExecutables(std::string_view root, const TextRules& rules, const Walker& walker,
                     const DirectoryEnumerator& directories, const UserFacts& user,
                     std::vector<std::string>& list);

} // namespace zolt
