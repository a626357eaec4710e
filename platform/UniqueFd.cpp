/*
 * Closes the owned descriptor once: -1 marks one already given up.
 */
#include "platform/UniqueFd.hpp"

#include <unistd.h>

namespace zolt {

UniqueFd::~UniqueFd() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool UniqueFd::Close() {
    return ::close(std::exchange(fd_, -1)) == 0;
}

} // namespace zolt
