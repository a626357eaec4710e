// The program the user starts. It holds the start-up work and nothing of the
// window toolkit: the drawn program is started first, and only then are the
// windows loaded (UiModule) and shown with the outcome. Its options are read
// before all of that (ProgramOptions).
#include "app/ProgramOptions.hpp"
#include "app/UiDisplay.hpp"
#include "app/UiModule.hpp"
#include "app/UiStart.hpp"
#include "app/XdgFolders.hpp"
#include "launchlist/start/DesktopEntries.hpp"
#include "launchlist/start/DesktopIndex.hpp"
#include "launchlist/start/PlannedLauncher.hpp"
#include "launchlist/start/Startup.hpp"
#include "launchlist/start/StartupOutcome.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "launchlist/store/SettingsLocation.hpp"
#include "platform/DisplayFacts.hpp"
#include "platform/Environment.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "platform/PathWalk.hpp"
#include "platform/ProcessStarter.hpp"
#include "platform/ProgramFile.hpp"
#include "platform/ProgramPath.hpp"
#include "platform/SettingsFacts.hpp"
#include "platform/SharedModule.hpp"
#include "platform/SystemClock.hpp"
#include "platform/TextRules.hpp"
#include "platform/XdgFacts.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One line on standard error, and the status of a program that could not run.
int Fail(const std::string& line, int status = 1) {
    // Standard error is the only place to tell; a failed write has no other.
    (void)std::fprintf(stderr, "%s\n", line.c_str());
    return status;
}

// The answer to --help or --version. An answer that did not arrive whole (a
// full disk, a closed pipe) is a failure, not status 0.
int Answer(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
        std::fflush(stdout) != 0) {
        return Fail("zolt: cannot write to standard output");
    }
    return 0;
}

// What a start asks of the desktop entries: the applications folders the
// environment names, and the index kept of them in the cache folder.
zolt::DesktopEntrySearch DesktopEntriesOfThisProcess(const std::optional<std::string>& path,
                                                     const zolt::Walker& walker,
                                                     const zolt::DirectoryEnumerator& directories,
                                                     const zolt::UserFacts& user) {
    const std::optional<std::string> dataHome = zolt::Environment::Variable("XDG_DATA_HOME");
    const std::optional<std::string> dataDirs = zolt::Environment::Variable("XDG_DATA_DIRS");
    const std::optional<std::string> cacheHome = zolt::Environment::Variable("XDG_CACHE_HOME");
    const std::optional<std::string> home = zolt::Environment::Variable("HOME");
    return {zolt::DesktopEntryFile::ApplicationFolders(dataHome ? dataHome->c_str() : nullptr,
                                                       dataDirs ? dataDirs->c_str() : nullptr,
                                                       home ? home->c_str() : nullptr),
            path,
            walker,
            directories,
            user,
            zolt::DesktopIndex::Folder(cacheHome ? cacheHome->c_str() : nullptr,
                                       home ? home->c_str() : nullptr)};
}

// The start-up work: the list (found on a first run), the draw, the start.
zolt::StartupOutcome StartDrawn(const zolt::SettingsFile& settings,
                                std::optional<zolt::Arrival> chosen, const zolt::TextRules& rules,
                                const zolt::Walker& walker,
                                const zolt::DirectoryEnumerator& directories,
                                const zolt::UserFacts& user, const std::optional<std::string>& path,
                                const std::string& programFolder,
                                const zolt::DesktopEntries& desktopEntries) {
    const zolt::SystemProgramReader programs;
    const zolt::SystemSpawner spawner;
    zolt::PlannedLauncher launcher(zolt::StartFacts{path, programFolder, user},
                                   zolt::StartServices{walker, programs, desktopEntries}, spawner);
    const zolt::SystemClock clock;
    zolt::Startup startup(zolt::StartupServices{settings, std::move(chosen), "/", rules, user,
                                                walker, directories, launcher, clock});
    return zolt::StartupOutcome::Run(startup);
}

// Once the program ends, after its windows: the index of the desktop entries
// built anew where the start found it out of date, so that building it never
// holds up a start, and nothing of it outlives the program.
class IndexUpdate {
public:
    explicit IndexUpdate(const zolt::DesktopEntrySearch& search) : search_(search) {}
    IndexUpdate(const IndexUpdate&) = delete;
    IndexUpdate& operator=(const IndexUpdate&) = delete;
    ~IndexUpdate() {
        try {
            if (search_.IndexStale()) {
                (void)search_.UpdateIndex();
            }
        } catch (...) {
            // A start without an index is as right, only slower.
        }
    }

private:
    const zolt::DesktopEntrySearch& search_;
};

} // namespace

int main(int argc, char** argv) {
    // First of all: --help, --version and a word the program does not know
    // need no display and read, write and start nothing. Nothing of the
    // command line reaches the toolkit.
    const std::vector<std::string_view> words(argv + (argc > 1 ? 1 : argc), argv + argc);
    const zolt::ProgramOptions options = zolt::ProgramOptions::Read(words);
    switch (options.action) {
    case zolt::ProgramOptions::Action::Help:
        return Answer(zolt::ProgramOptions::kUsage);
    case zolt::ProgramOptions::Action::Version:
        return Answer(ZOLT_VERSION_LINE "\n");
    case zolt::ProgramOptions::Action::Refuse:
        return Fail(options.problem, zolt::ProgramOptions::kRefusedStatus);
    case zolt::ProgramOptions::Action::Start:
    case zolt::ProgramOptions::Action::Edit:
        break;
    }
    const bool edit = options.action == zolt::ProgramOptions::Action::Edit;

    // The close timer counts from the start of the start-up work.
    const auto started = std::chrono::steady_clock::now();
    // The host's text rules, read from the locale once: the start-up work and
    // the windows get this value, so none can see another charset.
    const zolt::TextRules rules = zolt::TextRules::Host();
    char* argv0 = argc > 0 ? argv[0] : nullptr;
    // The one way to every file the program looks at, and the user it is for.
    const zolt::SystemWalker walker;
    const zolt::UserFacts user = zolt::UserFacts::OfThisProcess();
    // Where the program's file really is, links resolved, found once: the
    // start-up work, the module and the dialog all go by it, and what was
    // installed beside it (its windows, its helper) is found from here.
    // When neither /proc nor argv[0] tells, writes are refused rather than
    // made in some other folder.
    const zolt::ProgramPath::Location program = zolt::ProgramPath::OfThisProcess(argv0, walker);
    const std::string& programPath = program.path;
    const std::string& programFolder = program.folder;

    // Nothing may start, and nothing be written, for windows that cannot
    // load or show. The folder first: the display check reads in it too.
    zolt::UiModule::Choice module = zolt::UiModule::Choose(programFolder, walker, user);
    if (module.kind == zolt::UiModule::Choice::Kind::OpenFolder) {
        return Fail("zolt: will not run from " + module.path +
                    ": users other than you and root may add files there, and its window "
                    "toolkit would read them");
    }
    if (module.kind == zolt::UiModule::Choice::Kind::Missing) {
        return Fail("zolt: cannot find its windows: no " + std::string(zolt::UiModule::kFileName) +
                    " beside the program or in ../" +
                    std::string(zolt::UiModule::kInstalledFolder) + "/ from it");
    }
    if (module.kind == zolt::UiModule::Choice::Kind::Untrusted) {
        return Fail("zolt: will not load its windows from " + module.path +
                    ": users other than you and root could have changed it");
    }
    // What the toolkit, and every program started, reads from the folders
    // the environment names.
    if (const std::string problem =
            zolt::XdgFolders::Problem(zolt::XdgFacts::OfThisProcess(), walker, user);
        !problem.empty()) {
        return Fail(problem);
    }
    const zolt::SystemDisplayProbe probe(walker, ZOLT_QT_PLUGINS, programFolder);
    const zolt::UiDisplay display =
        zolt::UiDisplay::Choose(zolt::DisplayFacts::OfThisProcess(), probe);
    if (!display.Usable()) {
        return Fail(display.problem);
    }

    // The list a start would use: --edit shows it, and OK stores it there.
    const zolt::SettingsFacts settingsFacts = zolt::SettingsFacts::OfThisProcess();
    zolt::SettingsLocation::Chosen chosen =
        zolt::SettingsLocation::Choose(programPath, rules, settingsFacts, walker);
    const zolt::SettingsFile settings(std::move(chosen.location), rules, walker, user);
    const zolt::LinuxDirectoryEnumerator directories(walker);
    const std::optional<std::string> path = zolt::Environment::Variable("PATH");
    const zolt::DesktopEntrySearch desktopEntries =
        DesktopEntriesOfThisProcess(path, walker, directories, user);
    const IndexUpdate indexUpdate(desktopEntries);
    // --edit draws nothing, starts nothing and never searches for a first list.
    std::optional<zolt::StartupOutcome> outcome;
    if (!edit) {
        outcome = StartDrawn(settings, std::move(chosen.walk), rules, walker, directories, user,
                             path, programFolder, desktopEntries);
    }

    try {
        const zolt::SharedModule windows = zolt::SharedModule::Load(*module.module);
        auto* const uiMain = reinterpret_cast<ZoltUiMain*>(windows.Symbol(kZoltUiMainSymbol));
        if (uiMain == nullptr) {
            return Fail("zolt: " + module.path + " holds no windows of this program");
        }
        zolt::UiStart start;
        start.programName = argv0;
        start.platform = display.platform.empty() ? nullptr : display.platform.c_str();
        start.mode = edit ? zolt::UiStart::Mode::Edit : zolt::UiStart::Mode::Message;
        start.outcome = outcome ? &*outcome : nullptr;
        start.started = started;
        start.settings = &settings;
        start.rules = &rules;
        start.walker = &walker;
        return uiMain(&start);
    } catch (const std::exception& e) {
        return Fail(std::string("zolt: cannot load its windows: ") + e.what());
    }
}
