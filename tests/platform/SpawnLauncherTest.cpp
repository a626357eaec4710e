#include "platform/SpawnLauncher.hpp"

#include "TempDir.hpp"
#include "TestNames.hpp"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace zolt {
namespace {

using testing::ElementsAreArray;

TEST(SplitWordsTest, BlanksSeparateAndDoubleQuotesGroup) {
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"a b", {"a", "b"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"C:\\PROGRAM FILES\\X.EXE\" /s", {"C:\\PROGRAM FILES\\X.EXE", "/s"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\" x", {"", "x"}},
        {"\"open to the end", {"open to the end"}},
        {"a;b $(c) `d` 'e f' \\\"g", {"a;b", "$(c)", "`d`", "'e", "f'", "\\g"}},
        {"   ", {}},
    };
    for (const auto& [line, words] : cases) {
        EXPECT_EQ(SpawnLauncher::SplitWords(line), words) << line;
    }
}

// A folder tree holding one marker script under several awkward names. The
// marker records each run, its arguments and what it inherited, then waits
// for "go" before it finishes, so a test can check it is still running.
class MarkerTree {
public:
    static constexpr int kLeakedFd = 100;

    MarkerTree() {
        std::filesystem::create_directories(out);
        for (const char* folder : {"dir with blank", "a;touch pwned", "bin"}) {
            std::filesystem::create_directories(dir / folder);
        }
        const std::string script =
            "#!/bin/sh\n"
            "out='" +
            out +
            "'\n"
            "echo $$ >> \"$out/runs\"\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out/args\"\n"
            "read -r _ _ _ _ _ sid _ < /proc/$$/stat\n"
            "echo \"$sid\" > \"$out/sid\"\n"
            "readlink /proc/$$/fd/0 > \"$out/stdin\"\n"
            "[ -e /proc/$$/fd/100 ] && echo leaked > \"$out/leak\"\n"
            // Builtins only: the shell blocks every signal around each fork, so
            // an external reader could catch it mid-fork.
            "while read -r line; do case $line in SigBlk*|SigIgn*) echo \"$line\";; esac; "
            "done < /proc/$$/status > \"$out/signals\"\n"
            "i=0\n"
            "while [ ! -e \"$out/go\" ] && [ $i -lt 400 ]; do\n"
            "    sleep 0.05; i=$((i+1))\n"
            "done\n"
            "read -r _ _ _ ppid _ < /proc/$$/stat\n"
            "echo \"$ppid\" > \"$out/ppid\"\n"
            "touch \"$out/done\"\n";
        for (const char* name : {"dir with blank/marker", "a;touch pwned/marker", "bin/zolt-marker",
                                 "bin/-zolt-marker"}) {
            test::WriteBytes(dir / name, script);
            ::chmod((dir / name).c_str(), 0755);
        }
    }

    [[nodiscard]] std::string Out(const char* name) const { return out + "/" + name; }
    [[nodiscard]] std::string Read(const char* name) const { return test::ReadBytes(Out(name)); }
    [[nodiscard]] pid_t Pid() const { return std::stoi(Read("runs")); }

    test::TempDir dir;
    std::string out = dir / "out";
};

struct LaunchCase {
    const char* name;
    std::string (*entry)(const std::string& root);
    std::vector<std::string> args;
};

void PrintTo(const LaunchCase& c, std::ostream* os) {
    *os << c.name;
}

class SpawnLauncherTest : public testing::TestWithParam<LaunchCase> {};

// Runs in the marker tree with PATH leading to its bin folder, so a shell
// would run "touch pwned" right there.
TEST_P(SpawnLauncherTest, StartsExactlyTheEntry) {
    const LaunchCase& c = GetParam();
    MarkerTree markers;
    const auto oldCwd = std::filesystem::current_path();
    const std::string oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    std::filesystem::current_path(markers.dir.path());
    ::setenv("PATH", ((markers.dir / "bin") + ":" + oldPath).c_str(), 1);
    test::WriteBytes(markers.Out("go"), "");
    // A descriptor the child must not inherit, and signal settings it must not keep.
    const int leaked = ::dup2(STDERR_FILENO, MarkerTree::kLeakedFd);
    sigset_t usr1;
    sigset_t oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
    const auto oldUsr2 = std::signal(SIGUSR2, SIG_IGN);

    SpawnLauncher().Start(c.entry(markers.dir.path().string()).c_str());

    std::signal(SIGUSR2, oldUsr2);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::close(leaked);
    ::setenv("PATH", oldPath.c_str(), 1);
    std::filesystem::current_path(oldCwd);

    ASSERT_TRUE(test::WaitFor(markers.Out("done")));
    std::vector<std::string> args;
    std::istringstream lines(markers.Read("args"));
    for (std::string line; std::getline(lines, line);) {
        args.push_back(line);
    }
    EXPECT_THAT(args, ElementsAreArray(c.args));
    const pid_t pid = markers.Pid();
    EXPECT_EQ(markers.Read("runs"), std::to_string(pid) + "\n"); // ran once
    EXPECT_EQ(markers.Read("sid"), std::to_string(pid) + "\n");  // leads its own session
    EXPECT_EQ(markers.Read("stdin"), "/dev/null\n");
    EXPECT_FALSE(std::filesystem::exists(markers.Out("leak")));
    // glibc's posix_spawn leaves its two reserved signals (32, 33) ignored in
    // every child; glibc programs install their own handlers when they use them.
    unsigned long long blocked = 0;
    unsigned long long ignored = 0;
    ASSERT_EQ(std::sscanf(markers.Read("signals").c_str(), "SigBlk:\t%llx\nSigIgn:\t%llx", &blocked,
                          &ignored),
              2);
    EXPECT_EQ(blocked, 0u);
    EXPECT_EQ(ignored & ~(3ULL << 31), 0u) << std::hex << ignored;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(markers.dir.path())) {
        EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
    }
    // Reaped while this process lives on: no zombie left behind.
    const std::string proc = "/proc/" + std::to_string(pid);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::filesystem::exists(proc) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(std::filesystem::exists(proc)) << test::ReadBytes(proc + "/stat");
}

INSTANTIATE_TEST_SUITE_P(
    Table, SpawnLauncherTest,
    testing::Values(
        LaunchCase{"wholeEntryWithBlank",
                   [](const std::string& root) { return root + "/dir with blank/marker"; },
                   {}},
        LaunchCase{"wholeEntryWithShellSyntax",
                   [](const std::string& root) { return root + "/a;touch pwned/marker"; },
                   {}},
        LaunchCase{"quotedFirstWordAndShellSyntaxAsPlainWords",
                   [](const std::string& root) {
                       return "\"" + root +
                              "/dir with blank/marker\" one \"two words\" $(touch pwned) "
                              "`touch pwned` && touch pwned | > pwned ; touch pwned";
                   },
                   {"one", "two words", "$(touch", "pwned)", "`touch", "pwned`", "&&", "touch",
                    "pwned", "|", ">", "pwned", ";", "touch", "pwned"}},
        LaunchCase{"firstWordFromPath",
                   [](const std::string&) { return std::string("zolt-marker x;touch pwned"); },
                   {"x;touch", "pwned"}},
        // A leading "-" is a program name like any other, never an option.
        LaunchCase{"leadingDash",
                   [](const std::string&) { return std::string("-zolt-marker -rf --help"); },
                   {"-rf", "--help"}}),
    test::CaseName{});

TEST(SpawnLauncherLifetimeTest, ChildOutlivesTheProcessThatStartedIt) {
    MarkerTree markers;
    // Orphans come to this process instead of init, so the test can see the
    // marker change parents and reap it at the end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string entry = markers.dir / "dir with blank/marker";
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        SpawnLauncher().Start(entry.c_str());
        std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(starter, &status, 0), starter);
    ASSERT_TRUE(test::WaitFor(markers.Out("signals")));
    const pid_t pid = markers.Pid();
    EXPECT_EQ(::kill(pid, 0), 0); // still running after its starter is gone

    test::WriteBytes(markers.Out("go"), "");
    EXPECT_TRUE(test::WaitFor(markers.Out("done")));
    EXPECT_EQ(markers.Read("ppid"), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// execvp and system() would hand a file without "#!" to the shell.
TEST(SpawnLauncherShellTest, AnExecutableWithoutInterpreterLineIsNotGivenToAShell) {
    test::TempDir dir;
    const std::string commands = dir / "commands";
    test::WriteBytes(commands, "touch '" + (dir / "pwned") + "'\n");
    ASSERT_EQ(::chmod(commands.c_str(), 0755), 0);
    SpawnLauncher launcher;
    launcher.Start(commands.c_str());
    launcher.Start(("\"" + commands + "\" argument").c_str());
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

TEST(SpawnLauncherLifetimeTest, LinesThatStartNothingAreIgnored) {
    SpawnLauncher launcher;
    for (const char* line : {"", "   ", "\"\" x", "/nonexistent/zolt-no-such-program with args",
                             "zolt-no-such-program-on-path"}) {
        launcher.Start(line);
    }
}

} // namespace
} // namespace zolt
