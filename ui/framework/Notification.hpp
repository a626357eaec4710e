#pragma once

class QWidget;

namespace zolt {

// Makes window a notification: it never takes the keyboard, never asks for
// the user's attention and never shows in a task list or pager. It is shown
// without being activated and refuses the focus; under X it takes no input
// (the input hint off, no WM_TAKE_FOCUS), is typed a notification, skips the
// task bar and the pager, and gives no user time. Clicks still reach it, and
// windows it opens take the focus as usual. Call before the first showing.
void ShowAsNotification(QWidget& window);

} // namespace zolt
