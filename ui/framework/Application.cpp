#include "ui/framework/Application.hpp"

#include "ui/framework/Accessibility.hpp"
#include "ui/framework/ErrorBox.hpp"
#include "ui/framework/HostText.hpp"
#include "ui/framework/MessageBox.hpp"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <QWindow>
#include <array>

namespace zolt {
namespace {

QString MessageOf(const std::exception_ptr& error, const TextRules& text) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return FromHost(e.what(), text);
    } catch (...) {
        return QStringLiteral("Unexpected exception");
    }
}

// The command line QApplication sees, which it keeps a reference to for its
// whole life: the program name only.
int argumentCount = 1;
std::array<char*, 2> arguments{};
std::array<char, 5> fallbackName{'z', 'o', 'l', 't', '\0'};

char** ProgramNameOnly(char* programName) {
    argumentCount = 1;
    arguments = {programName != nullptr ? programName : fallbackName.data(), nullptr};
    return arguments.data();
}

} // namespace

Application::Application(char* programName, TextRules text)
    : QApplication(argumentCount, ProgramNameOnly(programName)), text_(std::move(text)) {
    LoadQtTranslations(QLocale());
    InstallAccessibility();
}

void Application::SetTitle(const QString& title) {
    // Not the application display name: Qt's X11 backend would append that
    // to every window caption.
    title_ = title;
}

namespace {

// Names the native window once it exists and before it maps. Creating it
// earlier (winId()) would fix its position before the window is centred, and
// some window managers place a window where it was created.
class TaskListName : public QObject {
public:
    TaskListName(QWidget& window, QString title) : QObject(&window), title_(std::move(title)) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            if (QWindow* native = static_cast<QWidget*>(watched)->windowHandle()) {
                native->setTitle(title_);
            }
        }
        return false;
    }

private:
    QString title_;
};

} // namespace

void Application::NameInTaskList(QWidget& window) const {
    new TaskListName(window, title_); // owned by the window
}

bool Application::LoadQtTranslations(const QLocale& locale) {
    // A translator takes itself out of the application as it goes.
    qtTranslator_.reset();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        return false;
    }
    installTranslator(translator.get());
    qtTranslator_ = std::move(translator);
    return true;
}

void Application::SetText(TextRules text) {
    text_ = std::move(text);
}

void Application::SetErrorPresenter(ErrorPresenter presenter) {
    presenter_ = std::move(presenter);
}

void Application::ShowException(const std::exception_ptr& error) noexcept {
    try {
        const QString text = ErrorBox::Text(MessageOf(error, text_));
        if (presenter_) {
            presenter_(Title(), text);
        } else {
            ErrorBox::Show(CurrentOwner(), Title(), text);
        }
    } catch (...) {
        // Nowhere left to report it; the program carries on.
    }
}

Application* Application::Instance() noexcept {
    return qobject_cast<Application*>(instance());
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowException(std::current_exception());
        return false;
    }
}

} // namespace zolt
