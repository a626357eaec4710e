#include "ErrorBox.hpp"

#include <QMessageBox>

namespace zolt {

QString ErrorBox::Text(const QString& message) {
    // Every UTF-16 unit of a character above U+002E is itself above it, so
    // comparing the last unit compares the last code point.
    if (!message.isEmpty() && message.back() > QChar(u'.')) {
        return message + u'.';
    }
    return message;
}

void ErrorBox::Show(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace zolt
