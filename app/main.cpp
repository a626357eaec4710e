#include "launchlist/PlannedLauncher.hpp"
#include "launchlist/SettingsFile.hpp"
#include "launchlist/Startup.hpp"
#include "platform/LinuxDirectoryEnumerator.hpp"
#include "platform/LocaleCollator.hpp"
#include "platform/ProgramPath.hpp"
#include "platform/SystemClock.hpp"
#include "platform/SystemStartFacts.hpp"
#include "platform/TextRules.hpp"
#include "ui/Unit1.hpp"
#include "ui/framework/Application.hpp"
#include "ui/framework/QtStandardDialogs.hpp"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <utility>

namespace {

// A Wayland client can neither place its window nor keep it on top, so where
// XWayland is there, use it, unless the user chose a platform. Without
// XWayland the program runs as a Wayland client: the compositor places its
// windows and decides their stacking.
[[nodiscard]] bool PreferX11() {
    if (!qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsSet("DISPLAY")) {
        return false;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    return true;
}

// The PNGs are read by Qt's built-in reader, told the format: left to guess,
// it would load every image-format plugin first, a large share of start-up.
[[nodiscard]] QIcon ProgramIcon() {
    QIcon icon;
    for (const char* name : {":/icons/zolt-32.png", ":/icons/zolt-16.png"}) {
        QImageReader reader(QString::fromLatin1(name), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace

int main(int argc, char** argv) {
    // The host's text rules, read from the locale once: every part that reads
    // or shows host text gets this value, so none can see another charset.
    const zolt::TextRules rules = zolt::TextRules::Host();
    const bool forcedX11 = PreferX11();
    zolt::Application app(argc > 0 ? argv[0] : nullptr, rules);
    if (forcedX11) {
        // The started program inherits the environment: leave it the user's.
        qunsetenv("QT_QPA_PLATFORM");
    }
    app.SetTitle(QStringLiteral(ZOLT_TITLE));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZOLT_APP_ID));
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(ProgramIcon());

    const zolt::LinuxDirectoryEnumerator directories;
    const zolt::SystemClock clock;
    const auto collator = zolt::LocaleCollator::ForUser(rules);
    zolt::QtStandardDialogs dialogs;
    // Chosen once: both windows read and write this file. When neither /proc
    // nor argv[0] tells where the program is, writes are refused rather than
    // made in some other folder.
    const char* argv0 = argc > 0 ? argv[0] : nullptr;
    const std::string programPath = zolt::ProgramPath::OfThisProcess(argv0);
    zolt::SettingsFile settings(
        zolt::SettingsLocation::Choose(programPath, rules, zolt::SettingsHost::System()), rules);
    zolt::PlannedLauncher launcher(zolt::SystemStartFacts::FromEnvironment(programPath));
    zolt::TForm1 Form1(
        zolt::StartupServices{
            std::move(settings),
            "/",
            rules,
            directories,
            launcher,
            clock,
        },
        *collator, dialogs);
    app.NameInTaskList(Form1);
    Form1.show();
    return QApplication::exec();
}
