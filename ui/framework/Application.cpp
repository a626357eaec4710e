#include "Application.hpp"

#include "ErrorBox.hpp"

namespace zolt {
namespace {

QString MessageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        // Messages are in the host's 8-bit code page.
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unexpected exception");
    }
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::SetTitle(const QString& title) {
    setApplicationDisplayName(title);
}

QString Application::Title() const {
    return applicationDisplayName();
}

void Application::SetErrorPresenter(ErrorPresenter presenter) {
    presenter_ = std::move(presenter);
}

void Application::ShowException(const std::exception_ptr& error) noexcept {
    try {
        const QString text = ErrorBox::Text(MessageOf(error));
        if (presenter_) {
            presenter_(Title(), text);
        } else {
            ErrorBox::Show(Title(), text);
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
