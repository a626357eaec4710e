/*
 * Works from the window's current size, so size it before the call.
 */
#include "ScreenCentre.hpp"

#include <QScreen>
#include <QWidget>

namespace zolt {

void CentreOnScreen(QWidget& window) {
    const QScreen* target = window.screen();
    if (target == nullptr) {
        return;
    }
    const QRect area = target->geometry();
    // The screen's own origin counts: at x 1920 and 1920 wide, an 800-wide window goes to 1920 +
    // 560 = 2480.
    window.move(area.x() + (area.width() - window.width()) / 2,
                area.y() + (area.height() - window.height()) / 2);
}

} // namespace zolt
