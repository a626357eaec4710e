#include "launchlist/start/HexWord.hpp"
#include "support/TempDir.hpp"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace zolt {
namespace {

// The helper running with words, its standard input from input, its standard
// error readable as a pipe.
class Helper {
public:
    // The caller keeps ownership of input and may close it once the constructor returns, since the
    // child has its own duplicate.
    Helper(const std::vector<std::string>& words, int input) {
        int pipeFds[2];
        // Close-on-exec keeps both original pipe ends out of the helper; only the duplicate made
        // as its standard error survives. With the parent's write end closed too, reading ends
        // once no process holds that duplicate.
        EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
        errors_ = pipeFds[0];
        std::vector<std::string> copies{ZOLT_HELPER_PROGRAM};
        copies.insert(copies.end(), words.begin(), words.end());
        std::vector<char*> argv;
        // The argv pointers point into copies, so it must not grow or change from here until the
        // spawn.
        for (std::string& word : copies) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
        ::posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        EXPECT_EQ(
            ::posix_spawn(&pid_, ZOLT_HELPER_PROGRAM, &actions, nullptr, argv.data(), environ), 0);
        ::posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
    }
    // After Finish, pid_ is 0 and nothing is killed; a test that stops early still leaves no child
    // behind.
    ~Helper() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(errors_);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;

    // Waits for the end: the exit status and what it wrote to standard error.
    std::pair<int, std::string> Finish() {
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(errors_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        if (pid_ <= 0 || ::waitpid(std::exchange(pid_, 0), &status, 0) <= 0) {
            return {-1, text}; // reaped already by Running()
        }
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
    }
    // A helper that has ended is reaped here, and its pid forgotten: the
    // kernel may hand that pid to another process at once.
    [[nodiscard]] bool Running() {
        if (pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0) {
            return true;
        }
        pid_ = 0;
        return false;
    }

private:
    pid_t pid_ = 0;
    int errors_ = -1;
};

std::vector<std::string> Encoded(const std::vector<std::string>& words) {
    std::vector<std::string> encoded;
    for (const std::string& word : words) {
        encoded.push_back(HexWord::Encode(word));
    }
    return encoded;
}

TEST(ExecHelperTest, ExecutesTheFileWithTheDecodedVector) {
    test::TempDir dir;
    std::filesystem::copy_file(ZOLT_RECORDER_PROGRAM, dir / "rec");
    const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    Helper helper(Encoded({dir / "rec", "another name", "", "-e", "\xff"}), input);
    ::close(input);
    EXPECT_EQ(helper.Finish().first, 0);
    // The length is explicit because the text holds zero bytes: 13 for "another name", 1 for the
    // empty word, 3 for "-e" and 2 for the byte 0xff, each with its terminator, make 19.
    EXPECT_EQ(test::ReadBytes(dir / "argv"), std::string("another name\0\0-e\0\xff\0", 19));
}

// Each failure says why; standard input here is no terminal, so the helper
// does not wait for anyone to read it.
TEST(ExecHelperTest, SaysWhyNothingStarted) {
    test::TempDir dir;
    test::WriteBytes(dir / "plain", "#!/bin/sh\n"); // no execute bit
    struct Case {
        const char* name;
        std::vector<std::string> words;
        const char* says;
    };
    const std::vector<Case> cases{
        {"noWords", {}, "not meant to be run by hand"},
        {"oneWord", Encoded({"/bin/true"}), "not meant to be run by hand"},
        {"wordNotEncoded", {HexWord::Encode("/bin/true"), "/bin/true"}, "word 2 was changed"},
        {"upperCaseDigits", {"x2F62696E2F74727565", "x"}, "word 1 was changed"},
        {"missingFile", Encoded({dir / "missing", "missing"}), "cannot start"},
        {"notExecutable", Encoded({dir / "plain", "plain"}), "cannot start"},
    };
    for (const Case& c : cases) {
        const int input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        Helper helper(c.words, input);
        ::close(input);
        const auto [status, text] = helper.Finish();
        EXPECT_EQ(status, 127) << c.name;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
    }
}

// In a terminal, the message stays until the user presses Enter (or a while
// passes), since the terminal closes as soon as the helper ends.
TEST(ExecHelperTest, KeepsTheMessageShownUntilEnter) {
    int input[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    Helper helper(Encoded({"/nonexistent/zolt-program", "zolt-program"}), input[0]);
    ::close(input[0]);
    // Gives the helper time to fail its start, so that still running afterwards means it is
    // waiting for input.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(helper.Running());
    ASSERT_EQ(::write(input[1], "\n", 1), 1);
    const auto [status, text] = helper.Finish();
    ::close(input[1]);
    EXPECT_EQ(status, 127);
    EXPECT_NE(text.find("cannot start \"/nonexistent/zolt-program\""), std::string::npos) << text;
}

} // namespace
} // namespace zolt
