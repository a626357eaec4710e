// The cost that planning adds to each start: resolving the entry, reading
// the program's ELF header and dynamic section, searching the desktop
// entries, finding the terminal and the helper, and encoding the command.
#include "launchlist/start/DesktopEntries.hpp"
#include "launchlist/start/StartPlan.hpp"
#include "platform/DesktopEntryFile.hpp"
#include "platform/ElfReader.hpp"
#include "platform/Environment.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "platform/ProgramFile.hpp"
#include "platform/ProgramPath.hpp"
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

// The system's walker and what a start reads through it.
struct System {
    const zolt::SystemWalker walker;
    const zolt::LinuxDirectoryEnumerator directories{walker};
    const zolt::SystemProgramReader programs;
    const zolt::UserFacts user = zolt::UserFacts::OfThisProcess();
};

// In the build tree: the search takes only entries reached by a way on which
// nobody else may add names, which the system's temporary folder is not.
void BM_PlanScript(benchmark::State& state) {
    const zolt::test::TempDir dir(ZOLT_BENCH_TREES);
    WriteEntries(dir / "applications", static_cast<int>(state.range(0)));
    std::filesystem::create_directories(dir / "bin");
    for (const char* name : {"bin/marker", "bin/x-terminal-emulator", "bin/zolt-exec"}) {
        zolt::test::WriteBytes(dir / name, "#!/bin/sh\n");
        ::chmod((dir / name).c_str(), 0755);
    }
    const System system;
    const zolt::DesktopEntrySearch entries({dir / "applications"}, dir / "bin", system.walker,
                                           system.directories, system.user);
    const zolt::StartFacts facts{dir / "bin", dir / "bin", system.user};
    const zolt::StartServices services{system.walker, system.programs, entries};
    for (auto _ : state) {
        const auto command = zolt::StartPlan::Plan("marker one two", facts, services);
        if (command.argv.size() != 7) {
            state.SkipWithError("the plan gave no terminal form");
        }
        benchmark::DoNotOptimize(command);
    }
}
BENCHMARK(BM_PlanScript)->Arg(0)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

// This machine's own PATH, desktop entries and terminal, and a real program.
void BM_PlanSystemProgram(benchmark::State& state) {
    using zolt::Environment::Variable;
    const System system;
    const auto dataHome = Variable("XDG_DATA_HOME");
    const auto dataDirs = Variable("XDG_DATA_DIRS");
    const auto home = Variable("HOME");
    const auto path = Variable("PATH");
    const zolt::DesktopEntrySearch entries(
        zolt::DesktopEntryFile::ApplicationFolders(dataHome ? dataHome->c_str() : nullptr,
                                                   dataDirs ? dataDirs->c_str() : nullptr,
                                                   home ? home->c_str() : nullptr),
        path, system.walker, system.directories, system.user);
    const zolt::StartFacts facts{
        path, zolt::ProgramPath::OfThisProcess(nullptr, system.walker).folder, system.user};
    const zolt::StartServices services{system.walker, system.programs, entries};
    for (auto _ : state) {
        benchmark::DoNotOptimize(zolt::StartPlan::Plan("/bin/true", facts, services));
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
