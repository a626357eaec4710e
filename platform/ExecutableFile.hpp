#pragma once

#include <string>

namespace zolt {

// The one test of "a file the user may execute", asked of a name a walk
// reached or a folder listing holds: a regular file itself (a link is the
// walk's to follow) that this process may execute, judged with its
// effective ids, as the kernel's exec judges.
namespace ExecutableFile {

// name in the open folder folderFd.
[[nodiscard]] bool UserMayExecuteAt(int folderFd, const std::string& name);

// The same for a name already known to be a regular file there.
[[nodiscard]] bool RegularFileMayBeExecutedAt(int folderFd, const std::string& name);

} // namespace ExecutableFile

} // namespace zolt
