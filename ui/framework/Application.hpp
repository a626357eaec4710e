#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace zolt {

// The application object: the title, the error box, and the last line of
// defence that keeps exceptions out of Qt's event loop.
class Application : public QApplication {
    Q_OBJECT

public:
    // Shows one error: caption and text, returning once the user dismissed it.
    using ErrorPresenter = std::function<void(const QString& caption, const QString& text)>;

    Application(int& argc, char** argv);

    // The title: the caption of error boxes and the name the desktop shows for
    // the program's windows.
    void SetTitle(const QString& title);
    [[nodiscard]] QString Title() const;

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
    ErrorPresenter presenter_;
};

} // namespace zolt
