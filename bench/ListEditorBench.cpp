// The properties dialog's model over large lists: Load should grow as
// n log n, one Add linearly (the vector shift and the row rebuild), and a
// Delete of many rows linearly in the list size.
#include "launchlist/edit/ListEditor.hpp"
#include "platform/LocaleCollator.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"

#include <benchmark/benchmark.h>

namespace zolt {
namespace {

// Entries in a scrambled order, with every tenth one differing from an
// earlier one only by case, so Load both sorts and drops.
std::vector<std::string> MakeEntries(std::int64_t n) {
    std::vector<std::string> list;
    list.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t k = (i * 7919) % n;
        std::string entry =
            "/opt/Folder" + std::to_string(k % 100) + "/program-" + std::to_string(k);
        if (i % 10 == 9) {
            entry = "/OPT/folder" + std::to_string(k % 100) + "/PROGRAM-" + std::to_string(k - 1);
        }
        list.push_back(std::move(entry));
    }
    return list;
}

struct Fixture {
    explicit Fixture(std::int64_t n) : settings(test::RealSettings(dir / "zolt.INI")) {
        settings.WriteIni(MakeEntries(n));
    }
    test::TempDir dir;
    SettingsFile settings;
    LocaleCollator collator{"en_US.UTF-8", TextRules::Posix()};
};

void BM_Load(benchmark::State& state) {
    Fixture f(state.range(0));
    for (auto _ : state) {
        ListEditor editor(f.settings, f.collator, TextRules::Posix());
        benchmark::DoNotOptimize(editor.Rows().data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Load)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// Opening the dialog on a hand-edited Count=2147483647 over one 255-byte entry.
void BM_LoadHugeCount(benchmark::State& state) {
    test::TempDir dir;
    const SettingsFile settings = test::RealSettings(dir / "zolt.INI");
    test::WriteBytes(settings.Path(), "[ItemCount]\nCount=2147483647\n[Item]\nFile0=/" +
                                          std::string(254, 'x') + "\n");
    const LocaleCollator collator{"en_US.UTF-8", TextRules::Posix()};
    for (auto _ : state) {
        ListEditor editor(settings, collator, TextRules::Posix());
        benchmark::DoNotOptimize(editor.Rows().data());
    }
}
BENCHMARK(BM_LoadHugeCount)->Unit(benchmark::kMillisecond);

void BM_AddOne(benchmark::State& state) {
    Fixture f(state.range(0));
    ListEditor editor(f.settings, f.collator, TextRules::Posix());
    std::int64_t i = 0;
    for (auto _ : state) {
        // Lands in the middle of the list; the list grows by one per round.
        const auto outcome = editor.Add("/opt/Folder50/program-added-" + std::to_string(i++));
        benchmark::DoNotOptimize(outcome);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddOne)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_DeleteThousandSelected(benchmark::State& state) {
    Fixture f(state.range(0));
    const ListEditor loaded(f.settings, f.collator, TextRules::Posix());
    const int rows = static_cast<int>(loaded.Rows().size());
    std::vector<int> selected;
    for (int i = 0; i < 1000; ++i) {
        selected.push_back(static_cast<int>((static_cast<std::int64_t>(i) * rows) / 1000));
    }
    for (auto _ : state) {
        state.PauseTiming();
        ListEditor editor = loaded;
        state.ResumeTiming();
        editor.Delete(selected);
        benchmark::DoNotOptimize(editor.Rows().data());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_DeleteThousandSelected)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
} // namespace zolt
