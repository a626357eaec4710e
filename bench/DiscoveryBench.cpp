// First-run discovery over a generated tree against GNU find asking the same
// question: executable files two and three levels down (FindExecutables
// reaches the second level through ".") that are the user's or root's and
// writable by neither group nor others (group write by the user's private
// group excepted), outside folders of the system's machinery and folders
// whose owner is someone else or that others may write (sticky or not). No
// path in the tree is longer than the 255 bytes a first run keeps.
// FindExecutables also judges the way from "/" to the tree and asks statfs
// at mount points; find judges only what it visits. Both run on a warm
// cache; find's figure includes starting the find process.
#include "launchlist/discover/FindExecutables.hpp"
#include "launchlist/trust/PathTrust.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "support/TempDir.hpp"

#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <spawn.h>
#include <stdexcept>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zolt {
namespace {

constexpr int kLevel1 = 100;
constexpr int kLevel2 = 20;
constexpr int kFiles = 50;        // per level-2 folder: a quarter 0755, a quarter 0775, half 0644
constexpr int kLevel1Files = 10;  // per level-1 folder, half executable
constexpr int kSkippedFiles = 10; // executables in each skipped level-2 folder

void MakeFile(const std::string& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 || ::fchmod(fd, mode) != 0) {
        throw std::runtime_error("cannot create " + path);
    }
    ::close(fd);
}

void MakeFolder(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) != 0 || ::chmod(path.c_str(), mode) != 0) {
        throw std::runtime_error("cannot create " + path);
    }
}

mode_t Level2Mode(int f) {
    return f % 4 == 0 ? 0755 : f % 4 == 2 ? 0775 : 0644;
}

// Built once, removed when the program ends.
const test::TempDir& Tree() {
    static const test::TempDir tree(ZOLT_BENCH_TREES);
    static const bool built = [] {
        for (int d = 0; d < kLevel1; ++d) {
            const std::string folder = tree / ("folder" + std::to_string(d));
            MakeFolder(folder, 0755);
            for (int f = 0; f < kLevel1Files; ++f) {
                MakeFile(folder + "/tool" + std::to_string(f), f % 2 == 0 ? 0755 : 0644);
            }
            for (int s = 0; s < kLevel2; ++s) {
                const std::string sub = folder + "/sub" + std::to_string(s);
                MakeFolder(sub, 0755);
                for (int f = 0; f < kFiles; ++f) {
                    MakeFile(sub + "/program" + std::to_string(f), Level2Mode(f));
                }
            }
            // A system folder and one that others may write: nothing in them counts.
            for (const auto& [name, mode] : {std::pair{"lib", 0755}, std::pair{"drop", 0777}}) {
                const std::string sub = folder + "/" + name;
                MakeFolder(sub, static_cast<mode_t>(mode));
                for (int f = 0; f < kSkippedFiles; ++f) {
                    MakeFile(sub + "/helper" + std::to_string(f), 0755);
                }
            }
        }
        return true;
    }();
    (void)built;
    return tree;
}

// The group the tree's files get, when it is the user's private group: then
// its write is the user's own.
std::optional<gid_t> PrivateFileGroup() {
    const std::optional<gid_t> group = PathTrust(UserFacts::OfThisProcess()).PrivateGroup();
    return group == ::getegid() ? group : std::nullopt;
}

std::size_t Expected() {
    const bool groupCounts = PrivateFileGroup().has_value();
    std::size_t perFolder = 0;
    for (int f = 0; f < kFiles; ++f) {
        perFolder += Level2Mode(f) == 0755 || (groupCounts && Level2Mode(f) == 0775) ? 1 : 0;
    }
    return static_cast<std::size_t>(kLevel1) *
           (static_cast<std::size_t>(kLevel2) * perFolder + kLevel1Files / 2);
}

void BM_FindExecutables(benchmark::State& state) {
    const std::string root = Tree().path().string() + "/";
    const SystemWalker walker;
    const LinuxDirectoryEnumerator directories(walker);
    const UserFacts user = UserFacts::OfThisProcess();
    const std::size_t expected = Expected();
    std::vector<std::string> list;
    for (auto _ : state) {
        list.clear();
        FindExecutables(root, TextRules::Posix(), walker, directories, user, list);
        benchmark::DoNotOptimize(list.data());
    }
    if (list.size() != expected) {
        state.SkipWithError("unexpected number of executables");
    }
    state.counters["found"] = static_cast<double>(list.size());
}
BENCHMARK(BM_FindExecutables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GnuFind(benchmark::State& state) {
    const std::string root = Tree().path().string();
    const std::string user = std::to_string(::geteuid());
    // There are no files at the first level, so -mindepth 1 asks the same.
    std::vector<std::string> args{"find", root, "-mindepth", "1", "-maxdepth", "3"};
    const auto add = [&args](std::initializer_list<std::string> words) {
        args.insert(args.end(), words);
    };
    // Folders FindExecutables never enters or never collects from.
    add({"-type", "d", "("});
    for (const char* name : {".*", "sbin", "etc", "boot", "lib", "lib32", "lib64", "libx32"}) {
        add({"-name", name, "-o"});
    }
    add({"-name", "libexec", "-o", "!", "(", "-user", "0", "-o", "-user", user, ")"});
    // Written by others than the owners: anyone, or a group not the user's own.
    const std::optional<gid_t> group = PrivateFileGroup();
    const std::vector<std::string> othersWrite =
        group ? std::vector<std::string>{"(",  "-perm",  "/002",
                                         "-o", "-perm",  "/020",
                                         "!",  "-group", std::to_string(*group),
                                         ")"}
              : std::vector<std::string>{"-perm", "/022"};
    add({"-o", "("});
    args.insert(args.end(), othersWrite.begin(), othersWrite.end());
    add({")", ")", "-prune", "-o"});
    // Files nobody but the user and root can have planted or changed.
    add({"-type", "f", "(", "-user", "0", "-o", "-user", user, ")", "!"});
    args.insert(args.end(), othersWrite.begin(), othersWrite.end());
    add({"-executable", "-print"});
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // find writes into memory; its last answer is counted to show that it
    // asks the same question.
    const int out = ::memfd_create("find-output", MFD_CLOEXEC);
    if (out < 0) {
        state.SkipWithError("memfd_create failed");
        return;
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (::ftruncate(out, 0) != 0 || ::lseek(out, 0, SEEK_SET) != 0 ||
            ::posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("find failed");
            break;
        }
    }
    ::posix_spawn_file_actions_destroy(&actions);
    std::size_t found = 0;
    std::array<char, 65536> buffer{};
    ::lseek(out, 0, SEEK_SET);
    for (ssize_t n = 0; (n = ::read(out, buffer.data(), buffer.size())) > 0;) {
        found += static_cast<std::size_t>(std::count(buffer.begin(), buffer.begin() + n, '\n'));
    }
    ::close(out);
    if (found != Expected()) {
        state.SkipWithError("find found a different number of executables");
    }
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_GnuFind)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zolt
