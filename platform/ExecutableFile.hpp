#pragma once

#include <string>

namespace zolt {

// The one test of "a file the user may execute", asked wherever a program is
// found, chosen or shown: a regular file (links followed) that this process
// may execute, judged with its effective ids, as the kernel's exec judges.
namespace ExecutableFile {

[[nodiscard]] bool UserMayExecute(const std::string& path);

// The same for name in the open folder folderFd.
[[nodiscard]] bool UserMayExecuteAt(int folderFd, const std::string& name);

} // namespace ExecutableFile

} // namespace zolt
