#include "Placement.hpp"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

namespace zolt {
namespace {

QScreen* TargetScreen() {
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos())) {
        return under;
    }
    return QGuiApplication::primaryScreen();
}

// Moving a top-level window places its frame's top-left corner.
void CentreFrame(QWidget& window, const QScreen& screen) {
    const QRect area = screen.geometry();
    const QSize frame = window.frameGeometry().size();
    window.move(area.x() + (area.width() - frame.width()) / 2,
                area.y() + (area.height() - frame.height()) / 2);
}

// A window manager frames a window after it maps and then reports the frame
// (_NET_FRAME_EXTENTS); the window moves as it is framed. At the first move
// with the frame known, the frame is centred, and the watch ends.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget& window, QScreen& screen) : QObject(&window), screen_(&screen) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (window == nullptr) {
            return false;
        }
        if (event->type() == QEvent::Hide || screen_.isNull()) {
            End(*window);
        } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (window->frameGeometry().size() != window->size()) {
                End(*window);
                CentreFrame(*window, *screen_);
            }
        }
        return false;
    }

private:
    void End(QWidget& window) {
        window.removeEventFilter(this);
        deleteLater();
    }

    QPointer<QScreen> screen_;
};

} // namespace

void CentreOnScreen(QWidget& window) {
    QScreen* screen = TargetScreen();
    if (screen == nullptr) {
        return;
    }
    CentreFrame(window, *screen);
    if (!window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
        window.frameGeometry().size() == window.size()) {
        new FrameWatch(window, *screen); // owned by the window; ends itself
    }
}

} // namespace zolt
