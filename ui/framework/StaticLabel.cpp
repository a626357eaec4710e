#include "ui/framework/StaticLabel.hpp"

#include <QMouseEvent>

namespace zolt {

StaticLabel::StaticLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

int StaticLabel::pixelHeight() const {
    return font().pixelSize();
}

void StaticLabel::setPixelHeight(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

void StaticLabel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
void StaticLabel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}
void StaticLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
}
void StaticLabel::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
}

} // namespace zolt
