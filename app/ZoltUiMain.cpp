// zolt-ui.so: the windows of the program, loaded by it once the drawn program
// has started (see ZoltMain.cpp): the application object, the message window
// and, on a click, the properties dialog; or, for zolt --edit, the dialog alone.
#include "app/UiStart.hpp"
#include "ui/Unit1.hpp"
#include "ui/Unit2.hpp"
#include "ui/framework/Application.hpp"
#include "ui/framework/CollatorOnFirstUse.hpp"
#include "ui/framework/ProgramIcon.hpp"
#include "ui/framework/QtStandardDialogs.hpp"
#include "ui/framework/ToolkitStart.hpp"
#include "ui/framework/WindowOwner.hpp"

#include <cstdio>
#include <exception>
#include <optional>

namespace {

int RunWindows(const zolt::UiStart& start) {
    std::optional<zolt::Application> app;
    {
        const zolt::PlatformChoice platform(start.platform);
        const zolt::FatalToolkitMessagesExit fatal;
        app.emplace(start.programName, *start.rules);
    }
    app->SetTitle(QStringLiteral(ZOLT_TITLE));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZOLT_APP_ID));

    const zolt::CollatorOnFirstUse collator(*start.rules);
    zolt::QtStandardDialogs dialogs(*start.walker);
    const zolt::Form2Services form2Services{*start.settings, *start.rules, collator, dialogs};
    if (start.mode == zolt::UiStart::Mode::Edit) {
        // The dialog as a click on the message window opens it, with no window
        // beneath: closing it, by OK, Cancel or its close box, ends the program.
        QApplication::setWindowIcon(zolt::ProgramIcon());
        const zolt::WindowOwner<zolt::TForm2> Form2(form2Services);
        Form2->show();
        return QApplication::exec();
    }
    if (start.outcome->error) {
        // The error box shows first, before the message: it has the icon
        // from the start, as the dialog does.
        QApplication::setWindowIcon(zolt::ProgramIcon());
    }
    zolt::TForm1 Form1(*start.outcome, start.started, form2Services);
    app->NameInTaskList(Form1);
    if (!start.outcome->error) {
        // The message shows sooner without it; the dialog a click opens has it.
        zolt::ProgramIconOnceShown(Form1);
    }
    Form1.show();
    return QApplication::exec();
}

} // namespace

extern "C" __attribute__((visibility("default"))) int
zolt_ui_main(const zolt::UiStart* start) noexcept {
    if (start == nullptr || start->version != zolt::UiStart::kVersion ||
        (start->mode == zolt::UiStart::Mode::Message && start->outcome == nullptr) ||
        start->settings == nullptr || start->rules == nullptr || start->walker == nullptr) {
        (void)std::fputs("zolt: its window module belongs to another build\n", stderr);
        return 1;
    }
    try {
        return RunWindows(*start);
    } catch (const std::exception& e) {
        (void)std::fprintf(stderr, "zolt: %s\n", e.what());
    } catch (...) {
        (void)std::fputs("zolt: the windows failed\n", stderr);
    }
    return 1;
}
