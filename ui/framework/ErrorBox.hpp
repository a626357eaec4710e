#pragma once

#include <QString>

class QWidget;

// The framework's error box: caption the application title, the error icon,
// one OK button.
namespace zolt::ErrorBox {

// The box's text for an exception message: a "." is appended when the last
// character sorts above "." by code point (so "abc" and "…ません" get one,
// while "…(0)", "abc." and "abc " do not). An empty message stays empty.
[[nodiscard]] QString Text(const QString& message);

// Shows the box modally over owner (see ShowMessageBox); returns once it is
// dismissed.
void Show(QWidget* owner, const QString& caption, const QString& text);

} // namespace zolt::ErrorBox
