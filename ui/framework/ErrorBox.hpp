#pragma once

#include <QString>

namespace zolt {

// The framework's error box: caption the application title, the error icon,
// one OK button.
class ErrorBox {
public:
    // The box's text for an exception message: a "." is appended when the last
    // character sorts above "." by code point (so "abc" and "…ません" get one,
    // while "…(0)", "abc." and "abc " do not). An empty message stays empty.
    [[nodiscard]] static QString Text(const QString& message);

    // Shows the box modally; returns once it is dismissed.
    static void Show(const QString& caption, const QString& text);
};

} // namespace zolt
