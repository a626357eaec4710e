#include "ui/framework/ProgramIcon.hpp"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImageReader>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

// Outside any namespace: the resource's initialiser is a global function.
static void InitIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace zolt {

// The PNGs are read by Qt's built-in reader, told the format: left to guess,
// it would load every image-format plugin first, a large share of start-up.
QIcon ProgramIcon() {
    InitIcons();
    QIcon icon;
    for (const char* name : {":/icons/zolt-32.png", ":/icons/zolt-16.png"}) {
        QImageReader reader(QString::fromLatin1(name), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

namespace {

// Watches the window's native window from its first showing on, and hands
// out the icon from the event loop once that is exposed, so the paint the
// exposure asks for goes first.
class IconOnceShown : public QObject {
public:
    explicit IconOnceShown(QWidget& window) : QObject(&window), window_(&window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            window_->removeEventFilter(this);
            if (QWindow* native = window_->windowHandle()) {
                native_ = native;
                native->installEventFilter(this);
            }
        } else if (watched == native_ && event->type() == QEvent::Expose && native_->isExposed()) {
            native_->removeEventFilter(this);
            native_ = nullptr;
            // Posted, so it is handled once the event loop is back.
            QCoreApplication::postEvent(this, new QEvent(kSetIcon));
        }
        return false;
    }

    bool event(QEvent* event) override {
        if (event->type() == kSetIcon) {
            QApplication::setWindowIcon(ProgramIcon());
            return true;
        }
        return QObject::event(event);
    }

private:
    static constexpr QEvent::Type kSetIcon = QEvent::User;
    QWidget* window_;
    QWindow* native_ = nullptr;
};

} // namespace

void ProgramIconOnceShown(QWidget& window) {
    new IconOnceShown(window); // owned by the window
}

} // namespace zolt
