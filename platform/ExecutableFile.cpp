/*
 * Checks an entry's type, then its execute permission, relative to an open folder.
 */
#include "platform/ExecutableFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

bool ExecutableFile::UserMayExecuteAt(int folderFd, const std::string& name) {
    struct stat st {};
    // The type test is needed because X_OK on a folder means search permission.
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && RegularFileMayBeExecutedAt(folderFd, name);
}

bool ExecutableFile::RegularFileMayBeExecutedAt(int folderFd, const std::string& name) {
    return ::faccessat(folderFd, name.c_str(), X_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace zolt
