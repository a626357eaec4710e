#pragma once

#include "platform/DirectoryEnumerator.hpp"
#include "platform/TextRules.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// Appends to list every executable two folder levels below root, in the order
// the enumerations return them. root ends with a separator ("/" or "C:\").
// For each level-1 entry D and each level-2 entry S of root+D, the
// executables of root+D+sep+S are appended as root+D+sep+S+sep+name, except
// that S = "." gives root+D+sep+name; ".." is used as a name like any other,
// so the root's own executables come once per level-1 folder. Hidden and
// system entries are skipped at every level. Nothing is sorted, de-duplicated
// or cut. A path the settings file could not give back (a line break in it,
// or a trailing blank that a read would trim) is left out.
void FindExecutables(std::string_view root, const TextRules& rules,
                     const DirectoryEnumerator& directories, std::vector<std::string>& list);

} // namespace zolt
