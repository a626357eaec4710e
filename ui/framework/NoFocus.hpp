#pragma once

class QWidget;

namespace zolt {

// Makes window one that never takes the keyboard: it is shown without being
// activated, refuses the focus, and under X gives the window manager no way
// to hand it over (the input hint off, no WM_TAKE_FOCUS, a user time of 0),
// so whatever the user types keeps going where it went. Clicks still reach
// it, and windows it opens take the focus as usual. Call before the first
// showing.
void NeverTakeFocus(QWidget& window);

} // namespace zolt
