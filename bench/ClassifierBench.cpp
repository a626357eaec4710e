// The cost the terminal check adds to each start: resolving the entry,
// reading the program's ELF header and dynamic section, and searching the
// desktop entries.
#include "TempDir.hpp"
#include "platform/ElfReader.hpp"
#include "platform/TerminalLauncher.hpp"
#include "platform/UniqueFd.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

// N desktop entries of a typical size (translated names and comments) that
// name other programs, so the search reads every one of them.
void WriteEntries(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    std::string translations;
    for (const char* lang : {"de", "es", "fr", "it", "ja", "ko", "nl", "pl", "pt", "ru", "sv", "tr",
                             "uk", "zh_CN", "zh_TW"}) {
        translations += std::string("Name[") + lang + "]=Some Application\nComment[" + lang +
                        "]=Does something useful with the files you give it\nKeywords[" + lang +
                        "]=one;two;three;four;five;six;\n";
    }
    for (int i = 0; i < count; ++i) {
        zolt::test::WriteBytes(folder + "/app" + std::to_string(i) + ".desktop",
                               "[Desktop Entry]\nType=Application\nName=App\n" + translations +
                                   "Exec=/usr/bin/app" + std::to_string(i) +
                                   " %U\nTerminal=false\n[Desktop Action new]\nExec=app --new\n");
    }
}

void BM_PlanScript(benchmark::State& state) {
    const zolt::test::TempDir dir;
    WriteEntries(dir / "applications", static_cast<int>(state.range(0)));
    std::filesystem::create_directories(dir / "bin");
    for (const char* name : {"bin/marker", "bin/x-terminal-emulator"}) {
        zolt::test::WriteBytes(dir / name, "#!/bin/sh\n");
        ::chmod((dir / name).c_str(), 0755);
    }
    const zolt::TerminalLauncher launcher(
        zolt::ProgramClassifier(zolt::DesktopEntryFinder({dir / "applications"})));
    const std::string path = dir / "bin";
    for (auto _ : state) {
        benchmark::DoNotOptimize(launcher.Plan("marker one two", path.c_str()));
    }
}
BENCHMARK(BM_PlanScript)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// This machine's own desktop entries and a real program.
void BM_PlanSystemProgram(benchmark::State& state) {
    const zolt::TerminalLauncher launcher;
    for (auto _ : state) {
        benchmark::DoNotOptimize(launcher.Plan("/bin/true", "/usr/bin:/bin"));
    }
}
BENCHMARK(BM_PlanSystemProgram)->Unit(benchmark::kMicrosecond);

void BM_ElfRead(benchmark::State& state) {
    for (auto _ : state) {
        const zolt::UniqueFd fd(::open("/proc/self/exe", O_RDONLY | O_CLOEXEC));
        benchmark::DoNotOptimize(zolt::ElfReader::Read(fd.get()));
    }
}
BENCHMARK(BM_ElfRead)->Unit(benchmark::kMicrosecond);

} // namespace
