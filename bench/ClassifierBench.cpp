// The cost that planning adds to each start: resolving the entry, reading
// the program's ELF header and dynamic section, searching the desktop
// entries, finding the terminal and the helper, and encoding the command.
#include "launchlist/start/StartPlan.hpp"
#include "platform/ElfReader.hpp"
#include "platform/ProgramPath.hpp"
#include "platform/SystemStartFacts.hpp"
#include "platform/UniqueFd.hpp"
#include "support/TempDir.hpp"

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
    for (const char* name : {"bin/marker", "bin/x-terminal-emulator", "bin/zolt-exec"}) {
        zolt::test::WriteBytes(dir / name, "#!/bin/sh\n");
        ::chmod((dir / name).c_str(), 0755);
    }
    const zolt::SystemStartFacts facts(
        dir / "bin", zolt::DesktopEntryFinder({dir / "applications"}), dir / "bin/marker");
    for (auto _ : state) {
        const auto command = zolt::StartPlan::Plan("marker one two", facts);
        if (command.argv.size() != 7) {
            state.SkipWithError("the plan gave no terminal form");
        }
        benchmark::DoNotOptimize(command);
    }
}
BENCHMARK(BM_PlanScript)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// This machine's own PATH, desktop entries and terminal, and a real program.
void BM_PlanSystemProgram(benchmark::State& state) {
    const auto facts =
        zolt::SystemStartFacts::FromEnvironment(zolt::ProgramPath::RealFolderOf("/proc/self/exe"));
    for (auto _ : state) {
        benchmark::DoNotOptimize(zolt::StartPlan::Plan("/bin/true", *facts));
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
