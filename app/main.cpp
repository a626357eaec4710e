// The program the user starts. It holds the start-up work and nothing of the
// window toolkit: the drawn program is started first, and only then are the
// windows loaded (UiModule) and shown with the outcome.
#include "UiStart.hpp"
#include "launchlist/PlannedLauncher.hpp"
#include "launchlist/SettingsFile.hpp"
#include "launchlist/SettingsLocation.hpp"
#include "launchlist/Startup.hpp"
#include "launchlist/StartupOutcome.hpp"
#include "launchlist/UiDisplay.hpp"
#include "launchlist/UiModule.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "platform/ProgramPath.hpp"
#include "platform/SharedModule.hpp"
#include "platform/SystemClock.hpp"
#include "platform/SystemStartFacts.hpp"
#include "platform/TextRules.hpp"

#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

namespace {

// One line on standard error, and the status of a program that could not run.
int Fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return 1;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

int main(int argc, char** argv) {
    // The close timer counts from the start of the start-up work.
    const auto started = std::chrono::steady_clock::now();
    // The host's text rules, read from the locale once: the start-up work and
    // the windows get this value, so none can see another charset.
    const zolt::TextRules rules = zolt::TextRules::Host();
    char* argv0 = argc > 0 ? argv[0] : nullptr;
    // Chosen once: the start-up work, the module and the dialog all go by it.
    // When neither /proc nor argv[0] tells where the program is, writes are
    // refused rather than made in some other folder.
    const std::string programPath = zolt::ProgramPath::OfThisProcess(argv0);

    // Nothing may start, and nothing be written, for a window that cannot show.
    const zolt::UiDisplay display =
        zolt::UiDisplay::Choose(zolt::DisplayHost::System(ZOLT_QT_PLUGINS, FolderOf(programPath)));
    if (!display.Usable()) {
        return Fail(display.problem);
    }
    const zolt::UiModule::Choice module =
        zolt::UiModule::Choose(programPath, zolt::UiModule::Host::System());
    if (module.kind == zolt::UiModule::Choice::Kind::Missing) {
        return Fail("zolt: cannot find its windows: no " + std::string(zolt::UiModule::kFileName) +
                    " beside the program or in ../" +
                    std::string(zolt::UiModule::kInstalledFolder) + "/ from it");
    }
    if (module.kind == zolt::UiModule::Choice::Kind::Untrusted) {
        return Fail("zolt: will not load its windows from " + module.path +
                    ": users other than you and root could have changed it");
    }

    const zolt::LinuxDirectoryEnumerator directories;
    zolt::PlannedLauncher launcher(zolt::SystemStartFacts::FromEnvironment(programPath));
    const zolt::SystemClock clock;
    const zolt::SettingsFile settings(
        zolt::SettingsLocation::Choose(programPath, rules, zolt::SettingsHost::System()), rules);
    zolt::Startup startup(
        zolt::StartupServices{settings, "/", rules, directories, launcher, clock});
    const zolt::StartupOutcome outcome = zolt::StartupOutcome::Run(startup);

    try {
        const zolt::SharedModule windows = zolt::SharedModule::Load(module.path);
        auto* const uiMain = reinterpret_cast<ZoltUiMain*>(windows.Symbol(kZoltUiMainSymbol));
        if (uiMain == nullptr) {
            return Fail("zolt: " + module.path + " holds no windows of this program");
        }
        zolt::UiStart start;
        start.programName = argv0;
        start.platform = display.platform.empty() ? nullptr : display.platform.c_str();
        start.message = outcome.message.c_str();
        start.error = outcome.error ? outcome.error->c_str() : nullptr;
        start.started = started;
        start.settings = &settings;
        start.rules = &rules;
        return uiMain(&start);
    } catch (const std::exception& e) {
        return Fail(std::string("zolt: cannot load its windows: ") + e.what());
    }
}
