#include "ui/framework/ErrorBox.hpp"

#include "ui/framework/MessageBox.hpp"

namespace zolt::ErrorBox {

QString Text(const QString& message) {
    // Every UTF-16 unit of a character above U+002E is itself above it, so
    // comparing the last unit compares the last code point.
    if (!message.isEmpty() && message.back() > QChar(u'.')) {
        return message + u'.';
    }
    return message;
}

void Show(QWidget* owner, const QString& caption, const QString& text) {
    ShowMessageBox(owner, QMessageBox::Critical, caption, text);
}

} // namespace zolt::ErrorBox
