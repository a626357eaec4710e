/*
 * Turns raw stat results into the program's own kinds and ownership records.
 */
#include "platform/FileFacts.hpp"

#include <sys/stat.h>

namespace zolt {

FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::Regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Directory;
    }
    if (S_ISLNK(mode)) {
        return FileKind::Link;
    }
    return FileKind::Other;
}

Ownership OwnershipOf(const struct stat& st) {
    // The mask drops the file type bits: 0100755 becomes 0755.
    return {st.st_uid, st.st_mode & 07777U, st.st_gid};
}

} // namespace zolt
