#include "launchlist/start/PlannedLauncher.hpp"

#include "launchlist/start/HexWord.hpp"
#include "launchlist/start/StartPlan.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "platform/ProcessStarter.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"

#include <cerrno>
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

class PlannedLauncherTest : public testing::TestWithParam<LaunchCase> {};

// A launcher over the real system, and the services it plans with.
class RealLauncher final : public Launcher {
public:
    RealLauncher(const std::string& path, const std::string& applications,
                 const std::string& programFolder)
        : facts_{path, programFolder, UserFacts::OfThisProcess()},
          desktop_({applications}, path, test::Files(), listing_, facts_.user),
          launcher_(facts_, {test::Files(), programs_, desktop_}, spawner_) {}

    [[nodiscard]] StartResult Start(const char* commandLine) override {
        return launcher_.Start(commandLine);
    }
    [[nodiscard]] const StartFacts& Facts() const { return facts_; }
    [[nodiscard]] StartServices Services() const { return {test::Files(), programs_, desktop_}; }

private:
    StartFacts facts_;
    const LinuxDirectoryEnumerator listing_{test::Files()};
    const DesktopEntrySearch desktop_;
    const SystemProgramReader programs_;
    const SystemSpawner spawner_;
    PlannedLauncher launcher_;
};

// A launcher over the real system whose PATH is folders alone and whose
// applications folder is empty. No terminal is on that PATH, so the markers,
// scripts, start directly.
std::unique_ptr<RealLauncher> LauncherWithPath(const std::string& path,
                                               const std::string& applications = "",
                                               const std::string& programFolder = "") {
    return std::make_unique<RealLauncher>(path, applications, programFolder);
}

// Runs in the marker tree with PATH leading to its bin folder, so a shell
// would run "touch pwned" right there.
TEST_P(PlannedLauncherTest, StartsExactlyTheEntry) {
    const LaunchCase& c = GetParam();
    MarkerTree markers;
    const auto oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(markers.dir.path());
    test::WriteBytes(markers.Out("go"), "");
    // A descriptor the child must not inherit, and signal settings it must not keep.
    const int leaked = ::dup2(STDERR_FILENO, MarkerTree::kLeakedFd);
    sigset_t usr1;
    sigset_t oldMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &usr1, &oldMask);
    const auto oldUsr2 = std::signal(SIGUSR2, SIG_IGN);

    const StartResult result =
        LauncherWithPath(markers.dir / "bin")->Start(c.entry(markers.dir.path().string()).c_str());

    std::signal(SIGUSR2, oldUsr2);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::close(leaked);
    std::filesystem::current_path(oldCwd);

    EXPECT_EQ(result, StartResult{});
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
    Table, PlannedLauncherTest,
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

TEST(PlannedLauncherLifetimeTest, ChildOutlivesTheProcessThatStartedIt) {
    MarkerTree markers;
    // Orphans come to this process instead of init, so the test can see the
    // marker change parents and reap it at the end.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string entry = markers.dir / "dir with blank/marker";
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        (void)LauncherWithPath(markers.dir / "bin")->Start(entry.c_str());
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

// execvp and system() would hand a file without "#!" to the shell; the
// kernel refuses it, and that is what the start reports.
TEST(PlannedLauncherShellTest, AnExecutableWithoutInterpreterLineIsNotGivenToAShell) {
    test::TempDir dir;
    const std::string commands = dir / "commands";
    test::WriteBytes(commands, "touch '" + (dir / "pwned") + "'\n");
    ASSERT_EQ(::chmod(commands.c_str(), 0755), 0);
    const auto launcher = LauncherWithPath(dir / "bin");
    const StartResult refused{StartFailure::Refused, ENOEXEC, ProcessStarter::ErrorText(ENOEXEC)};
    EXPECT_EQ(launcher->Start(commands.c_str()), refused);
    EXPECT_EQ(launcher->Start(("\"" + commands + "\" argument").c_str()), refused);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

// Over the real file system: each line that starts nothing says why.
TEST(PlannedLauncherLifetimeTest, LinesThatStartNothingSayWhy) {
    test::TempDir dir;
    const std::string readable = dir / "readable";
    test::WriteBytes(readable, "#!/bin/sh\ntouch '" + (dir / "pwned") + "'\n");
    ASSERT_EQ(::chmod(readable.c_str(), 0644), 0);
    const auto launcher = LauncherWithPath("/nonexistent");
    const std::vector<std::pair<std::string, StartFailure>> cases{
        {"", StartFailure::NoSuchFile},
        {"   ", StartFailure::NoSuchFile},
        {"\"\" x", StartFailure::NoSuchFile},
        {"/nonexistent/zolt-no-such-program with args", StartFailure::NoSuchFile},
        {dir.path().string(), StartFailure::NoSuchFile},
        {"zolt-no-such-program-on-path", StartFailure::NotOnPath},
        {readable, StartFailure::NotExecutable},
        {"\"" + readable + "\" argument", StartFailure::NotExecutable}};
    for (const auto& [line, failure] : cases) {
        EXPECT_EQ(launcher->Start(line.c_str()), StartResult{failure}) << line;
    }
    EXPECT_EQ(launcher->Start(nullptr), StartResult{StartFailure::NoSuchFile});
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
}

// Splits what a recorder wrote: each argument followed by a NUL byte.
std::vector<std::string> Arguments(const std::string& recorded) {
    std::vector<std::string> args;
    std::size_t begin = 0;
    for (std::size_t end; (end = recorded.find('\0', begin)) != std::string::npos;
         begin = end + 1) {
        args.push_back(recorded.substr(begin, end - begin));
    }
    return args;
}

// A program folder holding the real helper, a terminal that records the words
// it is given and then runs what follows its option as a terminal would, and
// the recording program in folders whose names hold everything a terminal or
// a shell could act on.
class TerminalTree {
public:
    TerminalTree() {
        for (const std::string& folder :
             {std::string("app"), std::string("terminals"), std::string("out"),
              std::string("applications"), odd, withArguments}) {
            std::filesystem::create_directories(dir / folder);
        }
        test::WriteBytes(dir / "app/zolt", "");
        Copy(ZOLT_HELPER_PROGRAM, "app/zolt-exec");
        Copy(ZOLT_RECORDER_PROGRAM, odd + "/rec");
        Copy(ZOLT_RECORDER_PROGRAM, withArguments + "/rec");
        const std::string terminal = dir / "terminals/x-terminal-emulator";
        test::WriteBytes(
            terminal, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" +
                          (dir / "out/terminal.tmp") + "'\n/bin/mv '" + (dir / "out/terminal.tmp") +
                          "' '" + (dir / "out/terminal") + "'\nshift\nexec \"$@\"\n");
        ::chmod(terminal.c_str(), 0755);
    }

    void Copy(const char* from, const std::string& to) const {
        std::filesystem::copy_file(from, dir / to);
        ::chmod((dir / to).c_str(), 0755);
    }
    [[nodiscard]] std::unique_ptr<RealLauncher> Launcher() const {
        return LauncherWithPath(dir / "terminals", dir / "applications", dir / "app");
    }
    // Nothing that a $(touch pwned) run anywhere near could have made.
    void ExpectNothingRanButTheRecorder() const {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            EXPECT_NE(entry.path().filename(), "pwned") << entry.path();
        }
        EXPECT_FALSE(std::filesystem::exists("pwned"));
    }

    test::TempDir dir;
    std::string odd = "it's \"q\" $(touch pwned) k=v \xff";
    std::string withArguments = "my tools $(touch pwned) k=v \xfe";
};

// Through a terminal every word is encoded but the terminal's option and the
// helper's path, and the helper gives the program exactly its vector.
TEST(PlannedLauncherTerminalTest, TheProgramGetsItsExactVectorThroughTheHelper) {
    TerminalTree tree;
    const std::string helper = tree.dir / "app/zolt-exec";
    const std::string whole = tree.dir / (tree.odd + "/rec");
    const std::string quoted = tree.dir / (tree.withArguments + "/rec");
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {whole, {whole}},
        {"\"" + quoted + "\" --help -e \"\" 0 -- \"x  y\" $(touch pwned) a;b $HOME * it's \xff",
         {quoted, "--help", "-e", "", "0", "--", "x  y", "$(touch", "pwned)", "a;b", "$HOME", "*",
          "it's", "\xff"}},
    };
    for (const auto& [entry, argv] : cases) {
        const std::string folder = std::filesystem::path(argv.front()).parent_path().string();
        EXPECT_EQ(tree.Launcher()->Start(entry.c_str()), StartResult{}) << entry;
        ASSERT_TRUE(test::WaitFor(folder + "/argv")) << entry;
        EXPECT_EQ(Arguments(test::ReadBytes(folder + "/argv")), argv) << entry;
        const auto words = Arguments(test::ReadBytes(tree.dir / "out/terminal"));
        ASSERT_EQ(words.size(), argv.size() + 3) << entry;
        EXPECT_EQ(words[0], "-e");
        EXPECT_EQ(words[1], helper);
        EXPECT_EQ(HexWord::Decode(words[2]), argv.front());
        for (std::size_t i = 2; i < words.size(); ++i) {
            EXPECT_EQ(words[i].find_first_not_of("0123456789abcdefx"), std::string::npos)
                << words[i];
        }
    }
    tree.ExpectNothingRanButTheRecorder();
}

// Planned over the real file system: a file the user may not execute plans
// nothing, while the same file executable gets the terminal.
TEST(PlannedLauncherTerminalTest, AFileTheUserMayNotExecuteIsNeverPlanned) {
    TerminalTree tree;
    tree.Copy(ZOLT_RECORDER_PROGRAM, "out/elf");
    test::WriteBytes(tree.dir / "out/script", "#!/bin/sh\ntouch pwned\n");
    const auto real = LauncherWithPath(tree.dir / "terminals", "", tree.dir / "app");
    const auto plan = [&real](const std::string& entry) {
        return StartPlan::Plan(entry, real->Facts(), real->Services());
    };
    for (const char* name : {"out/elf", "out/script"}) {
        const std::string file = tree.dir / name;
        ::chmod(file.c_str(), 0755);
        EXPECT_EQ(plan(file).file, tree.dir / "terminals/x-terminal-emulator") << name;
        ::chmod(file.c_str(), 0644);
        const StartPlan::Command none{{}, {}, StartFailure::NotExecutable};
        EXPECT_EQ(plan(file), none) << name;
        EXPECT_EQ(plan("\"" + file + "\" argument"), none) << name;
    }
}

} // namespace
} // namespace zolt
