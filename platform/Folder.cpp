#include "platform/Folder.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zolt {

namespace {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

bool Folder::AcceptsNewFiles(const std::string& folder) {
    // The effective ids decide what a later open may do, as for the write itself.
    return IsFolder(folder) && ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool Folder::CreatePrivate(const std::string& folder) {
    if (!folder.starts_with('/')) {
        return false;
    }
    // Top down, so each missing parent is made by us with the private mode.
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (!part.ends_with('/') && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    return IsFolder(folder);
}

} // namespace zolt
