#pragma once

class QWidget;

namespace zolt {

// Centres a window's whole frame on the screen under the pointer, or on the
// primary screen when the pointer is on none (not the work area, as the old
// framework placed windows). Before the window manager has framed the window
// its frame is unknown; a framed window is centred again, once, when the
// window manager reports the frame. A frameless window is centred exactly at
// once. Nothing without a screen.
void CentreOnScreen(QWidget& window);

// The first showing of a window: centres it before it maps. For a window's
// setVisible override.
class FirstShowing {
public:
    void Before(QWidget& window, bool visible) {
        if (!visible || done_) {
            return;
        }
        done_ = true;
        CentreOnScreen(window);
    }

private:
    bool done_ = false;
};

} // namespace zolt
