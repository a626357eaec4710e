// ReadIni and WriteIni over real files: both should grow linearly with the
// number of entries.
#include "SettingsFile.hpp"
#include "TempDir.hpp"

#include <benchmark/benchmark.h>

namespace zolt {
namespace {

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
    const SettingsFile settings(dir / "zolt.INI");
    settings.WriteIni(MakeList(state.range(0)));
    for (auto _ : state) {
        auto entries = settings.ReadIni(settings.ReadCount());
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

void BM_WriteIniOverExistingFile(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings(dir / "zolt.INI");
    const auto list = MakeList(state.range(0));
    settings.WriteIni(list);
    for (auto _ : state) {
        settings.WriteIni(list);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteIniOverExistingFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
} // namespace zolt
