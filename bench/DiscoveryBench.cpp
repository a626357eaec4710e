// First-run discovery over a generated tree against GNU find asking the same
// question: executable files two and three levels down (FindExecutables
// reaches the second level through "."). Both run on a warm cache; find's
// figure includes starting the find process.
#include "FindExecutables.hpp"
#include "LinuxDirectoryEnumerator.hpp"
#include "TempDir.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zolt {
namespace {

constexpr int kLevel1 = 100;
constexpr int kLevel2 = 20;
constexpr int kFiles = 50;       // per level-2 folder, half executable
constexpr int kLevel1Files = 10; // per level-1 folder, half executable

void MakeFile(const std::string& path, bool executable) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0) {
        throw std::runtime_error("cannot create " + path);
    }
    ::close(fd);
}

// Built once, removed when the program ends.
const test::TempDir& Tree() {
    static const test::TempDir tree;
    static const bool built = [] {
        for (int d = 0; d < kLevel1; ++d) {
            const std::string folder = tree / ("folder" + std::to_string(d));
            std::filesystem::create_directory(folder);
            for (int f = 0; f < kLevel1Files; ++f) {
                MakeFile(folder + "/tool" + std::to_string(f), f % 2 == 0);
            }
            for (int s = 0; s < kLevel2; ++s) {
                const std::string sub = folder + "/sub" + std::to_string(s);
                std::filesystem::create_directory(sub);
                for (int f = 0; f < kFiles; ++f) {
                    MakeFile(sub + "/program" + std::to_string(f), f % 2 == 0);
                }
            }
        }
        return true;
    }();
    (void)built;
    return tree;
}

constexpr auto kExpected =
    static_cast<std::size_t>(kLevel1 * (kLevel2 * kFiles / 2 + kLevel1Files / 2));

void BM_FindExecutables(benchmark::State& state) {
    const std::string root = Tree().path().string() + "/";
    const LinuxDirectoryEnumerator directories(root);
    std::vector<std::string> list;
    for (auto _ : state) {
        list.clear();
        FindExecutables(root, TextRules::Posix(), directories, list);
        benchmark::DoNotOptimize(list.data());
    }
    if (list.size() != kExpected) {
        state.SkipWithError("unexpected number of executables");
    }
    state.counters["found"] = static_cast<double>(list.size());
}
BENCHMARK(BM_FindExecutables)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GnuFind(benchmark::State& state) {
    const std::string root = Tree().path().string();
    std::vector<std::string> args{"find", root,    "-mindepth", "2",          "-maxdepth",
                                  "3",    "-type", "f",         "-executable"};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        if (::posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("find failed");
            break;
        }
    }
    ::posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_GnuFind)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zolt
