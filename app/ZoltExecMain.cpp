// zolt-exec: runs inside a terminal emulator and starts the program Zolt
// drew. Its words are the program's file, argv[0] and each argument, encoded
// by HexWord, so the terminal had nothing to split, expand or take as its own
// option. The file is executed directly: no shell, no PATH search.
//
// When the program cannot be started, the reason is printed and the terminal
// kept open a while, since the terminal would otherwise close before anyone
// could read it.
#include "launchlist/start/HexWord.hpp"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSecondsShown = 10;

// Shows message and waits for Enter, or kSecondsShown seconds. Standard input
// that is no terminal (a test's /dev/null or pipe) ends the wait when it
// ends or delivers anything.
int Fail(const std::string& message) {
    // Standard error is the only place to tell; a failed write has no other.
    (void)std::fprintf(stderr, "zolt-exec: %s\n(Press Enter to close, or wait %d seconds.)\n",
                       message.c_str(), kSecondsShown);
    (void)std::fflush(stderr);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, kSecondsShown * 1000) < 0 && errno == EINTR) {
    }
    return 127;
}

} // namespace

int main(int argc, char** argv) {
    // Only for strerror's language: the words themselves are locale-free. The
    // helper has one thread; an unknown locale leaves the messages in English.
    (void)std::setlocale(LC_ALL, ""); // NOLINT(concurrency-mt-unsafe)
    if (argc < 3) {
        return Fail("starts a program for Zolt inside a terminal, and is not meant to be run by "
                    "hand");
    }
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        auto word = zolt::HexWord::Decode(argv[i]);
        if (!word) {
            return Fail("word " + std::to_string(i) + " was changed on its way here: \"" + argv[i] +
                        "\"");
        }
        words.push_back(std::move(*word));
    }
    std::vector<char*> args;
    for (auto it = words.begin() + 1; it != words.end(); ++it) {
        args.push_back(it->data());
    }
    args.push_back(nullptr);
    ::execv(words.front().c_str(), args.data());
    const int error = errno;
    return Fail("cannot start \"" + words.front() +
                "\": " + std::strerror(error)); // NOLINT(concurrency-mt-unsafe): one thread
}
