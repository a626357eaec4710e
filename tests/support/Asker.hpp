#pragma once

#include <array>
#include <cerrno>
#include <cstdlib>
#include <grp.h>
#include <linux/capability.h>
#include <ostream>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zolt::test {

// Takes away the capabilities that let root read, write and enter any folder
// (staying root, so every parent folder can still be entered).
inline bool DropFileOverrides() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, 2> data{};
    if (::syscall(SYS_capget, &header, data.data()) != 0) {
        return false;
    }
    for (const unsigned cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        data[cap / 32].effective &= ~(1U << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data.data()) == 0;
}

// Who asks the questions of a real tree, in a child process of the test: root
// without its file-permission overrides, or the unprivileged user nobody.
enum class Asker { RootWithoutOverrides, Nobody };

inline void PrintTo(Asker asker, std::ostream* os) {
    *os << (asker == Asker::Nobody ? "as nobody" : "as root");
}

inline const char* AskerSuffix(Asker asker) {
    return asker == Asker::Nobody ? "AsNobody" : "AsRoot";
}

inline constexpr uid_t kNobody = 65534;

// Owners in a real tree, relative to whoever asks.
enum class Who { Me, Root, Other };

inline uid_t Uid(Who who, Asker asker) {
    const bool nobody = asker == Asker::Nobody;
    switch (who) {
    case Who::Me:
        return nobody ? kNobody : 0;
    case Who::Root:
        return 0;
    case Who::Other:
        break;
    }
    return nobody ? kNobody - 1 : kNobody;
}

// Becomes the asker; false when that fails.
inline bool BecomeAsker(Asker asker) {
    if (asker == Asker::RootWithoutOverrides) {
        return DropFileOverrides();
    }
    return ::setgroups(0, nullptr) == 0 && ::setresgid(kNobody, kNobody, kNobody) == 0 &&
           ::setresuid(kNobody, kNobody, kNobody) == 0;
}

// Whether the asker can list path at all: a system whose "/" is closed to
// other users (a chroot unpacked into a private folder) keeps nobody out of
// every temporary folder.
inline bool CanReach(Asker asker, const std::string& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        std::_Exit(BecomeAsker(asker) && ::access(path.c_str(), R_OK | X_OK) == 0 ? 0 : 1);
    }
    int status = 0;
    pid_t waited = -1;
    do {
        waited = ::waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (child < 0 || waited != child) {
        return true; // unknown: the test itself will tell
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zolt::test
