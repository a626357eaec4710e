/*
 * Remembers a left press in pressed_ so that the matching release can emit clicked; other buttons
 * go on to QFrame.
 */
#include "ui/framework/ClickPanel.hpp"

#include <QMouseEvent>

namespace zolt {

ClickPanel::ClickPanel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
}

void ClickPanel::Click() {
    emit clicked();
}

void ClickPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        event->accept();
        return;
    }
    QFrame::mousePressEvent(event);
}

void ClickPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && pressed_) {
        pressed_ = false;
        event->accept();
        // Qt keeps sending the mouse to the pressed widget, so the release may lie outside; that
        // one clears pressed_ without a click.
        if (rect().contains(event->position().toPoint())) {
            emit clicked();
        }
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

} // namespace zolt
