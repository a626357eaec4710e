/*
 * Accepts a name when a stat that follows links finds a regular file and the effective ids have
 * execute access.
 */
#include "platform/ExecutableFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

bool ExecutableFile::UserMayExecuteAt(int folderFd, const std::string& name) {
    struct stat st {};
    // The type test matters because execute permission on a folder means search, which faccessat
    // alone would accept.
    return ::fstatat(folderFd, name.c_str(), &st, 0) == 0 && S_ISREG(st.st_mode) &&
           ::faccessat(folderFd, name.c_str(), X_OK, AT_EACCESS) == 0;
}

bool ExecutableFile::UserMayExecute(const std::string& path) {
    return UserMayExecuteAt(AT_FDCWD, path);
}

} // namespace zolt
