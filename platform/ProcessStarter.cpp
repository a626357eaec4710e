#include "platform/ProcessStarter.hpp"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zolt {

namespace {

class SpawnAttributes {
public:
    SpawnAttributes() { ::posix_spawnattr_init(&attr_); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attr_); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* get() { return &attr_; }

private:
    posix_spawnattr_t attr_{};
};

class SpawnFileActions {
public:
    SpawnFileActions() { ::posix_spawn_file_actions_init(&actions_); }
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&actions_); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_{};
};

// A detached thread waits for the child. A SIGCHLD handler or SIG_IGN would
// change the whole process's child handling (and the window toolkit's), and
// polling leaves a zombie behind until the next poll; this waits for exactly
// this pid and costs nothing while the child runs. If the program ends first,
// the child is adopted and reaped by init. The thread starts with every
// signal blocked so signals keep going to the threads that expect them.
void ReapWhenDone(pid_t pid) {
    sigset_t all;
    sigset_t old;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &old);
    try {
        std::thread([pid] {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child stays a zombie until the program
        // ends. The launch itself has happened.
    }
    ::pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

} // namespace

int ProcessStarter::Start(const std::string& file, const std::vector<std::string>& words) {
    if (file.empty() || words.empty()) {
        return EINVAL;
    }
    std::vector<std::string> copies = words;
    std::vector<char*> argv;
    argv.reserve(copies.size() + 1);
    for (std::string& word : copies) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    SpawnAttributes attributes;
    sigset_t all;
    sigset_t none;
    ::sigfillset(&all);
    ::sigemptyset(&none);
    ::posix_spawnattr_setsigdefault(attributes.get(), &all);
    ::posix_spawnattr_setsigmask(attributes.get(), &none);
    ::posix_spawnattr_setflags(attributes.get(),
                               POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    SpawnFileActions actions;
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addclosefrom_np(actions.get(), STDERR_FILENO + 1);

    // posix_spawn, not posix_spawnp: no PATH search happens here, so the file
    // started is exactly the one the caller looked at, and a file the kernel
    // refuses is not handed to a shell. glibc waits for the exec and returns
    // its error, so a refused start is known here.
    pid_t pid = 0;
    const int error =
        ::posix_spawn(&pid, file.c_str(), actions.get(), attributes.get(), argv.data(), environ);
    if (error == 0) {
        ReapWhenDone(pid);
    }
    return error;
}

std::string ProcessStarter::ErrorText(int error) {
    // The description, not strerror: that one follows the locale, whose
    // charset the message it goes into may not share, and is not thread-safe.
    const char* text = ::strerrordesc_np(error);
    return text != nullptr ? text : "Unknown error " + std::to_string(error);
}

} // namespace zolt
