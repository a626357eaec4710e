#include "LinuxDirectoryEnumerator.hpp"
#include "LocaleCollator.hpp"
#include "SettingsFile.hpp"
#include "SpawnLauncher.hpp"
#include "Startup.hpp"
#include "SystemClock.hpp"
#include "TextRules.hpp"
#include "Unit1.hpp"
#include "framework/Application.hpp"
#include "framework/QtStandardDialogs.hpp"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <filesystem>
#include <string>
#include <system_error>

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

[[nodiscard]] std::string ExecutablePath() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

} // namespace

int main(int argc, char** argv) {
    const bool forcedX11 = PreferX11();
    zolt::Application app(argc > 0 ? argv[0] : nullptr);
    if (forcedX11) {
        // The started program inherits the environment: leave it the user's.
        qunsetenv("QT_QPA_PLATFORM");
    }
    app.SetTitle(QStringLiteral(ZOLT_TITLE));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZOLT_APP_ID));
    Q_INIT_RESOURCE(icons);
    QApplication::setWindowIcon(ProgramIcon());

    const zolt::TextRules rules = zolt::TextRules::Host();
    const zolt::LinuxDirectoryEnumerator directories;
    zolt::SpawnLauncher launcher;
    const zolt::SystemClock clock;
    const auto collator = zolt::LocaleCollator::ForUser();
    zolt::QtStandardDialogs dialogs;
    zolt::TForm1 Form1(
        zolt::StartupServices{
            zolt::SettingsFile(zolt::SettingsFile::IniFileName(ExecutablePath(), rules)),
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
