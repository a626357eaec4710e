#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace zolt {

// Shows a message box modally and returns once it is dismissed: caption, icon,
// text as plain text (a path is shown as its characters, never as markup),
// one OK button. It belongs to owner's window, which keeps it above that
// window (above an always-on-top one too), and it is centred on the screen
// like the program's own windows. owner may be nullptr.
void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                    const QString& text);

// The window a box with no other owner belongs to: the modal window, else the
// active one, else a visible window of the program; nullptr when none is.
[[nodiscard]] QWidget* CurrentOwner();

} // namespace zolt
