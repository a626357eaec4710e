#include "ui/framework/Placement.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace zolt {
namespace {

QScreen* TargetScreen() {
    // Asking where the pointer is waits for the display server.
    if (QGuiApplication::screens().size() == 1) {
        return QGuiApplication::primaryScreen();
    }
    if (QScreen* under = QGuiApplication::screenAt(QCursor::pos())) {
        return under;
    }
    return QGuiApplication::primaryScreen();
}

enum class Framed { Yet, NotYet };

// Before the window manager framed a window, QWidget::move places it at once
// as Qt knows it, frame or not; once framed, the frame position asks the window
// manager to place the frame itself (QWidget::move would place the client area
// by whatever frame Qt last heard of).
void CentreFrame(QWidget& window, const QScreen& screen, Framed framed) {
    const QRect area = screen.geometry();
    QSize frame = window.size();
    QWindow* native = window.windowHandle();
    if (native != nullptr) {
        const QMargins margins = native->frameMargins();
        frame += QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
    }
    const QPoint topLeft(area.x() + (area.width() - frame.width()) / 2,
                         area.y() + (area.height() - frame.height()) / 2);
    if (framed == Framed::Yet && native != nullptr) {
        native->setFramePosition(topLeft);
    } else {
        window.move(topLeft);
    }
}

// A window manager frames a window after it maps and reports the frame
// (_NET_FRAME_EXTENTS) without an event Qt passes on, and a window placed
// before that may keep its client area where the frame was meant to go. So
// the frame is looked for a little while after mapping and centred once it is
// known; with no window manager none comes, and the watch gives up.
class FrameWatch : public QObject {
public:
    FrameWatch(QWidget& window, QScreen& screen)
        : QObject(&window), window_(&window), screen_(&screen) {
        connect(&timer_, &QTimer::timeout, this, &FrameWatch::Look);
        timer_.start(kEveryMs);
    }

private:
    static constexpr int kEveryMs = 20;
    static constexpr int kLooks = 100;

    void Look() {
        if (window_.isNull() || screen_.isNull() || ++looks_ > kLooks) {
            End();
            return;
        }
        QWindow* native = window_->windowHandle();
        if (!window_->isVisible() || native == nullptr || native->frameMargins().isNull()) {
            return;
        }
        End();
        CentreFrame(*window_, *screen_, Framed::Yet);
    }

    void End() {
        timer_.stop();
        deleteLater();
    }

    QPointer<QWidget> window_;
    QPointer<QScreen> screen_;
    QTimer timer_;
    int looks_ = 0;
};

} // namespace

void CentreOnScreen(QWidget& window) {
    QScreen* screen = TargetScreen();
    if (screen == nullptr) {
        return;
    }
    CentreFrame(window, *screen, Framed::NotYet);
    const QWindow* native = window.windowHandle();
    if (!window.windowFlags().testFlag(Qt::FramelessWindowHint) &&
        (native == nullptr || native->frameMargins().isNull())) {
        new FrameWatch(window, *screen); // owned by the window; ends itself
    }
}

} // namespace zolt
