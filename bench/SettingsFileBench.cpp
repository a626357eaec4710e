// ReadIni and WriteIni over real files: both should grow linearly with the
// number of entries. The creation step of a start (one open, count, draw, the
// drawn entry, command line) should cost what the file holds, whatever its
// count. Each read is a use of its own: a walk and an open, then the reads.
#include "launchlist/start/Startup.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "support/MemoryTree.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <benchmark/benchmark.h>
#include <climits>

namespace zolt {
namespace {

// Entries are all different because each ends in its own index, while the folders repeat after
// 100: i = 205 gives /opt/folder5/program-205.
std::vector<std::string> MakeList(std::int64_t n) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        list.push_back("/opt/folder" + std::to_string(i % 100) + "/program-" + std::to_string(i));
    }
    return list;
}

void BM_ReadIni(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    settings.WriteIni(MakeList(state.range(0)));
    for (auto _ : state) {
        const SettingsFile::Reading list = settings.Open();
        auto entries = list.ReadIni(list.ReadCount());
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadIni)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// Fills the launcher slot of StartupServices without starting a process; RunCreate stops after
// Create and does not call Show.
class NoLauncher final : public Launcher {
public:
    StartResult Start(const char* /*commandLine*/) override { return {}; }
};

// Returns 1, 2, 3 and so on, so a draw seeded from it varies between iterations, yet the sequence
// is the same in every run. The counter is mutable because the interface method is const.
class CountingClock final : public Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() const override { return ++now_; }

private:
    mutable std::uint32_t now_ = 0;
};

void RunCreate(benchmark::State& state, const SettingsFile& settings) {
    // A first run would search this empty tree, never the real root.
    const test::MemoryTree noTree(test::MemoryTree::Style::Posix);
    NoLauncher launcher;
    const CountingClock clock;
    for (auto _ : state) {
        Startup startup(StartupServices{settings, std::nullopt, "/", TextRules::Posix(),
                                        noTree.User(), noTree, noTree, launcher, clock});
        const std::string message = startup.Create();
        benchmark::DoNotOptimize(message.data());
        benchmark::DoNotOptimize(startup.CommandLine().data());
    }
}

// A list of n entries as WriteIni stores it.
void BM_StartupCreate(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    settings.WriteIni(MakeList(state.range(0)));
    RunCreate(state, settings);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_StartupCreate)
    ->Arg(1)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// A hand-edited Count=2147483647 over one 255-byte entry.
void BM_StartupCreateHugeCount(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    test::WriteBytes(settings.Path(), "[ItemCount]\nCount=" + std::to_string(INT32_MAX) +
                                          "\n[Item]\nFile0=/" + std::string(254, 'x') + "\n");
    RunCreate(state, settings);
}
BENCHMARK(BM_StartupCreateHugeCount)->Unit(benchmark::kMillisecond);

void BM_ReadRuns(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    settings.WriteIni(MakeList(state.range(0)));
    for (auto _ : state) {
        const SettingsFile::Reading list = settings.Open();
        auto runs = list.ReadRuns(list.ReadCount());
        benchmark::DoNotOptimize(runs.data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ReadRuns)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void BM_WriteIniOverExistingFile(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    // Two lists in turn, each entry's value changed: a write of the list the
    // file already holds stores nothing.
    const auto first = MakeList(state.range(0));
    auto second = first;
    for (std::string& entry : second) {
        entry += 'x';
    }
    settings.WriteIni(first);
    bool odd = false;
    for (auto _ : state) {
        settings.WriteIni((odd = !odd) ? second : first);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteIniOverExistingFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// OK on an unchanged list: the file is read and compared, not written.
void BM_WriteIniUnchanged(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    const auto list = MakeList(state.range(0));
    settings.WriteIni(list);
    for (auto _ : state) {
        settings.WriteIni(list);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteIniUnchanged)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zolt
