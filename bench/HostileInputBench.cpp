// What input made to hurt costs one start: a listed program whose dynamic
// section names 65,000 libraries on one 16 MB string, an applications folder
// holding five links to itself, one desktop entry of 1 MiB in one line, and
// five chains of 39 links that another user planted in a sticky folder a
// first run lists. Each runs in a child process under a 4 GB address-space
// limit, so a reader that grows without bound fails there instead of taking
// the machine; the child's peak memory and how it ended are counters.
#include "launchlist/discover/FindExecutables.hpp"
#include "launchlist/start/DesktopEntries.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "platform/ProgramFile.hpp"
#include "support/TempDir.hpp"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace zolt {
namespace {

constexpr rlim_t kAddressLimit = rlim_t{4} << 30;

// How the child ended: 0 done, 1 out of memory, 2 killed by a signal.
struct ChildRun {
    int outcome = 2;
    long peakKilobytes = 0;
};

ChildRun InChild(const std::function<void()>& work) {
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{kAddressLimit, kAddressLimit};
        ::setrlimit(RLIMIT_AS, &limit);
        try {
            work();
        } catch (const std::bad_alloc&) {
            std::_Exit(1);
        }
        std::_Exit(0);
    }
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return {};
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 2, usage.ru_maxrss};
}

// The system's walker and what a start reads through it.
struct System {
    const SystemWalker walker;
    const LinuxDirectoryEnumerator directories{walker};
    const UserFacts user = UserFacts::OfThisProcess();
};

// The program file at path as a start walks to it: read, and whether the user
// may execute it asked.
Arrival ProgramWalk(const Walker& walker, const std::string& path) {
    FollowAll follow;
    return walker.Walk(path, follow, {.read = true, .execute = true});
}

void Report(benchmark::State& state, const ChildRun& run) {
    state.counters["peak_MB"] = static_cast<double>(run.peakKilobytes) / 1024.0;
    state.counters["outcome"] = run.outcome; // 0 done, 1 out of memory, 2 killed
}

void Put(std::string& bytes, std::size_t at, std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xff);
    }
}

// A 64-bit little-endian x86-64 shared object: one PT_LOAD mapping the whole
// file, a PT_DYNAMIC of 65,000 DT_NEEDED entries that all name offset 1 of a
// string table of 16 MB holding one name.
std::string HostileElf() {
    constexpr std::uint64_t kBase = 0x400000;
    constexpr std::size_t kNeeded = 65000;
    constexpr std::size_t kStrings = std::size_t{16} << 20;
    const std::size_t phoff = 64;
    const std::size_t dynOff = phoff + 2 * 56;
    const std::size_t dynBytes = (kNeeded + 3) * 16;
    const std::size_t strOff = dynOff + dynBytes;
    std::string bytes(strOff + kStrings, '\0');
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    bytes[EI_CLASS] = ELFCLASS64;
    bytes[EI_DATA] = ELFDATA2LSB;
    bytes[EI_VERSION] = EV_CURRENT;
    Put(bytes, 16, ET_DYN, 2);
    Put(bytes, 18, EM_X86_64, 2);
    Put(bytes, 20, EV_CURRENT, 4);
    Put(bytes, 32, phoff, 8);
    Put(bytes, 52, 64, 2);
    Put(bytes, 54, 56, 2);
    Put(bytes, 56, 2, 2);
    const auto segment = [&](std::size_t at, std::uint32_t type, std::uint64_t offset,
                             std::uint64_t size) {
        Put(bytes, at, type, 4);
        Put(bytes, at + 8, offset, 8);
        Put(bytes, at + 16, kBase + offset, 8);
        Put(bytes, at + 32, size, 8);
        Put(bytes, at + 40, size, 8);
    };
    segment(phoff, PT_LOAD, 0, bytes.size());
    segment(phoff + 56, PT_DYNAMIC, dynOff, dynBytes);
    std::size_t at = dynOff;
    const auto entry = [&](std::uint64_t tag, std::uint64_t value) {
        Put(bytes, at, tag, 8);
        Put(bytes, at + 8, value, 8);
        at += 16;
    };
    for (std::size_t i = 0; i < kNeeded; ++i) {
        entry(DT_NEEDED, 1);
    }
    entry(DT_STRTAB, kBase + strOff);
    entry(DT_STRSZ, kStrings);
    entry(DT_NULL, 0);
    bytes.replace(strOff + 1, kStrings - 2, kStrings - 2, 'a');
    return bytes;
}

void BM_HostileElf(benchmark::State& state) {
    const test::TempDir dir(ZOLT_BENCH_TREES);
    const std::string file = dir / "program";
    test::WriteBytes(file, HostileElf());
    ::chmod(file.c_str(), 0755);
    const SystemWalker walker;
    const SystemProgramReader programs;
    ChildRun run;
    for (auto _ : state) {
        run = InChild([&] { benchmark::DoNotOptimize(programs.Read(ProgramWalk(walker, file))); });
    }
    Report(state, run);
}
BENCHMARK(BM_HostileElf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The search through one applications folder of dir for a program of dir's
// own, which no entry there starts.
class EntrySearch {
public:
    EntrySearch(const test::TempDir& dir, const std::string& apps)
        : program_(dir / "program"),
          search_({apps}, "/usr/bin", system_.walker, system_.directories, system_.user) {
        test::WriteBytes(program_, "#!/bin/sh\n");
        ::chmod(program_.c_str(), 0755);
        file_.emplace(ProgramWalk(system_.walker, program_));
    }

    // One search, in a child of its own.
    [[nodiscard]] ChildRun InChild() const {
        return zolt::InChild([this] { benchmark::DoNotOptimize(search_.Find(program_, *file_)); });
    }

private:
    System system_;
    std::string program_;
    DesktopEntrySearch search_;
    std::optional<Arrival> file_;
};

// Five links to "." beside one entry for another program: every way through
// them is the same folder.
void BM_DesktopEntryLinkLoops(benchmark::State& state) {
    const test::TempDir dir(ZOLT_BENCH_TREES);
    const std::string apps = dir / "applications";
    std::filesystem::create_directories(apps);
    test::WriteBytes(apps + "/other.desktop", "[Desktop Entry]\nExec=/usr/bin/other\n");
    for (int i = 0; i < 5; ++i) {
        std::filesystem::create_symlink(".", apps + "/loop" + std::to_string(i));
    }
    const EntrySearch search(dir, apps);
    ChildRun run;
    for (auto _ : state) {
        run = search.InChild();
    }
    Report(state, run);
}
BENCHMARK(BM_DesktopEntryLinkLoops)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// One entry of 1 MiB, as much as the search reads of one, its group one line
// long that names the keys the search reads over and over, none of them at
// the start of a line: a search for each key in the group, going back from
// every match to the start of its line, costs the square of that line.
void BM_DesktopEntryOneLongLine(benchmark::State& state) {
    const test::TempDir dir(ZOLT_BENCH_TREES);
    const std::string apps = dir / "applications";
    std::filesystem::create_directories(apps);
    constexpr std::size_t kBytes = std::size_t{1} << 20;
    std::string entry = "[Desktop Entry]\nName=";
    while (entry.size() + 32 <= kBytes) {
        entry += " Exec= Type= Hidden= Terminal= ";
    }
    entry.resize(kBytes, ' ');
    test::WriteBytes(apps + "/long.desktop", entry);
    const EntrySearch search(dir, apps);
    ChildRun run;
    for (auto _ : state) {
        run = search.InChild();
    }
    Report(state, run);
}
BENCHMARK(BM_DesktopEntryOneLongLine)->Unit(benchmark::kMillisecond)->UseRealTime();

// A first-run tree whose level-1 folder tmp is sticky and open to all, like
// /tmp. Another user owns a folder there nested as deep as a link target can
// name, and five links in tmp, each the start of a chain of 39 links through
// that folder to an executable of root's. Needs root to give files away.
void BM_DiscoveryPlantedChains(benchmark::State& state) {
    if (::geteuid() != 0) {
        state.SkipWithError("needs root to give files to another user");
        return;
    }
    constexpr uid_t kOther = 65534;
    constexpr int kChains = 5;
    constexpr int kHops = 39;
    const test::TempDir dir(ZOLT_BENCH_TREES);
    ::chmod(dir.path().c_str(), 0755);
    const std::string root = dir.path().string() + "/";
    std::filesystem::create_directories(root + "data/x/y");
    test::WriteBytes(root + "data/x/y/tool", "#!/bin/sh\n");
    ::chmod((root + "data/x/y/tool").c_str(), 0755);
    const std::string tmp = root + "tmp";
    ::mkdir(tmp.c_str(), 0755);
    ::chmod(tmp.c_str(), 01777);
    // The deepest folder whose links' own paths still fit in a link target.
    std::string deep = tmp + "/c";
    ::mkdir(deep.c_str(), 0755);
    ::chown(deep.c_str(), kOther, kOther);
    while (deep.size() + 2 + 8 < 4000) {
        deep += "/d";
        ::mkdir(deep.c_str(), 0755);
        ::chown(deep.c_str(), kOther, kOther);
    }
    const auto hop = [&](int chain, int at) {
        return at == 0 ? tmp + "/start" + std::to_string(chain)
                       : deep + "/h" + std::to_string(chain) + "_" + std::to_string(at);
    };
    for (int c = 0; c < kChains; ++c) {
        for (int h = 0; h < kHops; ++h) {
            const std::string to = h + 1 == kHops ? root + "data/x/y/tool" : hop(c, h + 1);
            const std::string link = hop(c, h);
            ::symlink(to.c_str(), link.c_str());
            ::lchown(link.c_str(), kOther, kOther);
        }
    }
    const System system;
    ChildRun run;
    std::size_t found = 0;
    for (auto _ : state) {
        run = InChild([&] {
            std::vector<std::string> list;
            FindExecutables(root, TextRules::Posix(), system.walker, system.directories,
                            system.user, list);
            benchmark::DoNotOptimize(list.data());
            // The chains' ends are root's tool, reached through another
            // user's links: none may be collected.
            if (!list.empty()) {
                std::_Exit(3);
            }
        });
        found = static_cast<std::size_t>(run.outcome == 3);
    }
    Report(state, run);
    if (found != 0) {
        state.SkipWithError("a planted chain was collected");
    }
}
BENCHMARK(BM_DiscoveryPlantedChains)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
} // namespace zolt
