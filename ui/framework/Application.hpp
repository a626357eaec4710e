#pragma once

#include "platform/TextRules.hpp"

#include <QApplication>
#include <QString>
#include <QTranslator>
#include <exception>
#include <functional>
#include <memory>

class QLocale;

namespace zolt {

// The application object: the title, the error box, Qt's own translations,
// and the last line of defence that keeps exceptions out of Qt's event loop.
class Application : public QApplication {
    Q_OBJECT

public:
    // Shows one error: caption and text, returning once the user dismissed it.
    using ErrorPresenter = std::function<void(const QString& caption, const QString& text)>;

    // Only the program name reaches Qt: the program reads its own options
    // first, and Qt's (-platform, -reverse, -style ...) must not change it.
    // Loads Qt's translations for the user's locale and installs what screen
    // readers learn of the windows (Accessibility.hpp). Error messages are
    // host text in text's charset (the value built once at start).
    Application(char* programName, TextRules text);

    // The title: the caption of error boxes and the name the desktop's task
    // list shows for the program. No window caption carries it.
    void SetTitle(const QString& title);
    [[nodiscard]] const QString& Title() const { return title_; }

    // Lets the desktop's task list name window by the title, while the window
    // keeps its own text (windowTitle), which no caption of a frameless window
    // shows. Takes effect when the window is first shown, before it maps.
    void NameInTaskList(QWidget& window) const;

    // Qt's own texts (standard dialogs, message-box buttons) in locale's
    // language, from the translations installed with Qt, replacing the ones
    // loaded before. False, with Qt's English left, when there are none.
    bool LoadQtTranslations(const QLocale& locale);

    // Replaces the host's text value (tests that switch the locale).
    void SetText(TextRules text);

    // Replaces the error box (tests); an empty presenter restores the box.
    void SetErrorPresenter(ErrorPresenter presenter);

    // Shows error in the error box and returns when it is dismissed. Never
    // throws; a failure while showing it is dropped, as nothing is logged.
    void ShowException(const std::exception_ptr& error) noexcept;

    // The running Application, or nullptr when there is none.
    [[nodiscard]] static Application* Instance() noexcept;

    // Catches what an event handler let escape and shows it, so no exception
    // unwinds through the event loop.
    bool notify(QObject* receiver, QEvent* event) override;

private:
    QString title_;
    TextRules text_;
    std::unique_ptr<QTranslator> qtTranslator_;
    ErrorPresenter presenter_;
};

} // namespace zolt
