// The windows of the program, loaded by it once the drawn program has started
// (see main.cpp): the application object, the message window and, on a
// click, the properties dialog.
#include "UiStart.hpp"
#include "launchlist/StartupOutcome.hpp"
#include "platform/LocaleCollator.hpp"
#include "ui/Unit1.hpp"
#include "ui/framework/Application.hpp"
#include "ui/framework/QtStandardDialogs.hpp"

#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// Outside any namespace: the resource's initialiser is a global function.
static void InitIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace {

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

// The toolkit ends the process with abort() (and a core file) when its
// platform cannot start, for instance on a display that refuses this user.
// While the application object is made, its fatal message ends the program
// with that message as one line and status 1 instead.
QtMessageHandler toolkitHandler = nullptr;

void ExitOnFatal(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (toolkitHandler != nullptr) {
            toolkitHandler(type, context, message);
        }
        return;
    }
    const QString firstLine = message.left(message.indexOf(QLatin1Char('\n')));
    std::fprintf(stderr, "zolt: %s\n", firstLine.toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(1);
}

// The platform the program chose, for the toolkit's start only: the user's
// environment is given back afterwards, as it was.
class PlatformChoice {
public:
    explicit PlatformChoice(const char* platform) {
        if (platform == nullptr) {
            return;
        }
        if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
            saved_ = qgetenv("QT_QPA_PLATFORM");
        }
        qputenv("QT_QPA_PLATFORM", platform);
        set_ = true;
    }
    ~PlatformChoice() {
        if (!set_) {
            return;
        }
        if (saved_) {
            qputenv("QT_QPA_PLATFORM", *saved_);
        } else {
            qunsetenv("QT_QPA_PLATFORM");
        }
    }
    PlatformChoice(const PlatformChoice&) = delete;
    PlatformChoice& operator=(const PlatformChoice&) = delete;

private:
    bool set_ = false;
    std::optional<QByteArray> saved_;
};

// The user's collator, made when the dialog first sorts: most starts never
// open the dialog, and opening the collator loads the locale's collation
// data, a large share of the window's start-up time and memory.
class CollatorOnFirstUse final : public zolt::EntryCollator {
public:
    // rules must outlive the collator.
    explicit CollatorOnFirstUse(const zolt::TextRules& rules) : rules_(rules) {}

    [[nodiscard]] std::string SortKey(std::string_view entry) const override {
        if (!collator_) {
            collator_ = zolt::LocaleCollator::ForUser(rules_);
        }
        return collator_->SortKey(entry);
    }

private:
    const zolt::TextRules& rules_;
    mutable std::unique_ptr<zolt::LocaleCollator> collator_;
};

int RunWindows(const zolt::UiStart& start) {
    std::optional<zolt::Application> app;
    {
        const PlatformChoice platform(start.platform);
        toolkitHandler = qInstallMessageHandler(ExitOnFatal);
        app.emplace(start.programName, *start.rules);
        qInstallMessageHandler(toolkitHandler);
    }
    app->SetTitle(QStringLiteral(ZOLT_TITLE));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZOLT_APP_ID));
    InitIcons();
    QApplication::setWindowIcon(ProgramIcon());

    const CollatorOnFirstUse collator(*start.rules);
    zolt::QtStandardDialogs dialogs;
    zolt::StartupOutcome outcome;
    outcome.message = start.message != nullptr ? start.message : "";
    if (start.error != nullptr) {
        outcome.error = start.error;
    }
    zolt::TForm1 Form1(std::move(outcome), start.started,
                       zolt::Form2Services{*start.settings, *start.rules, collator, dialogs});
    app->NameInTaskList(Form1);
    Form1.show();
    return QApplication::exec();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
zolt_ui_main(const zolt::UiStart* start) noexcept {
    if (start == nullptr || start->version != zolt::UiStart::kVersion ||
        start->settings == nullptr || start->rules == nullptr) {
        std::fputs("zolt: its window module belongs to another build\n", stderr);
        return 1;
    }
    try {
        return RunWindows(*start);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "zolt: %s\n", e.what());
    } catch (...) {
        std::fputs("zolt: the windows failed\n", stderr);
    }
    return 1;
}
