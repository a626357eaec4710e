// zolt-exec: runs inside a terminal emulator and starts the program Zolt
// drew. Its words are the program's file, argv[0] and each argument, encoded
// by HexWord, so the terminal had nothing to split, expand or take as its own
// option. The file is executed directly: no shell, no PATH search.
//
// When the program cannot be started, the reason is printed and the terminal
// kept open a while, since the terminal would otherwise close before anyone
// could read it.
//
// It stands between the terminal and the program at every terminal start, so
// it costs what a plain C program would: the words are decoded where they
// lie, and nothing but the C library is loaded (the build links no C++
// runtime it would need).
#include "launchlist/start/HexWord.hpp"

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kSecondsShown = 10;

// Shows the message, written as its parts, and waits for Enter, or
// kSecondsShown seconds. Standard input that is no terminal (a test's
// /dev/null or pipe) ends the wait when it ends or delivers anything.
int Fail(const char* first, const char* second = "", const char* third = "",
         const char* fourth = "", const char* fifth = "") {
    // Standard error is the only place to tell; a failed write has no other.
    (void)std::fprintf(stderr,
                       "zolt-exec: %s%s%s%s%s\n(Press Enter to close, or wait %d seconds.)\n",
                       first, second, third, fourth, fifth, kSecondsShown);
    (void)std::fflush(stderr);
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (::poll(&input, 1, kSecondsShown * 1000) < 0 && errno == EINTR) {
    }
    return 127;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return Fail("starts a program for Zolt inside a terminal, and is not meant to be run by "
                    "hand");
    }
    for (int i = 1; i < argc; ++i) {
        // A word that is not one is left as it came, for the message.
        if (!zolt::HexWord::DecodeInPlace(argv[i])) {
            char number[16];
            (void)std::snprintf(number, sizeof number, "%d", i);
            return Fail("word ", number, " was changed on its way here: \"", argv[i], "\"");
        }
    }
    ::execv(argv[1], argv + 2);
    const int error = errno;
    // Only for strerror's language, so only once nothing started: the words
    // themselves are locale-free. The helper has one thread; an unknown
    // locale leaves the messages in English.
    (void)std::setlocale(LC_ALL, ""); // NOLINT(concurrency-mt-unsafe)
    return Fail("cannot start \"", argv[1],
                "\": ", std::strerror(error)); // NOLINT(concurrency-mt-unsafe): one thread
}
