#include "ui/framework/ListBox.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace zolt {
namespace {

class FixedHeightDelegate : public QStyledItemDelegate {
public:
    FixedHeightDelegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {}

void ListBox::setItemHeight(int pixels) {
    itemHeight_ = pixels;
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(pixels > 0 ? new FixedHeightDelegate(pixels, this)
                               : new QStyledItemDelegate(this));
    if (old != nullptr && old->parent() == this) {
        old->deleteLater();
    }
}

void ListBox::SetPopupMenu(QMenu* menu) {
    popupMenu_ = menu;
}

void ListBox::mousePressEvent(QMouseEvent* event) {
    // A right click opens the menu only; the selection stays as it was.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void ListBox::contextMenuEvent(QContextMenuEvent* event) {
    if (popupMenu_ == nullptr) {
        QListWidget::contextMenuEvent(event);
        return;
    }
    event->accept();
    popupMenu_->popup(event->globalPos());
}

} // namespace zolt
