/*
 * Draws a list in two passes when its rows have a fixed height: the base class paints the rows
 * through a delegate that leaves their texts out, then PaintTexts draws the texts over them.
 * setItemHeight chooses the delegate, and PaintTexts recognises the mode by that delegate's type,
 * so at height 0 the style draws rows and texts together.
 */
#include "ui/framework/ListBox.hpp"

#include "ui/framework/Fonts.hpp"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <algorithm>
#include <cmath>

namespace zolt {
namespace {

// Rows of one height, drawn without their text: the list box draws the texts
// over all of them afterwards.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        // Only this copy loses its text: the style still draws the background, highlight and icon,
        // and TextOption supplies the text again for the second pass.
        row.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : nullptr;
        if (style != nullptr) {
            style->drawControl(QStyle::CE_ItemViewItem, &row, painter, widget);
        }
    }

    // Where a row's text goes and in which colours, as the style would draw it.
    [[nodiscard]] QStyleOptionViewItem TextOption(const QStyleOptionViewItem& option,
                                                  const QModelIndex& index) const {
        QStyleOptionViewItem row = option;
        initStyleOption(&row, index);
        return row;
    }

private:
    int height_;
};

} // namespace

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {}

void ListBox::setItemHeight(int pixels) {
    itemHeight_ = pixels;
    QAbstractItemDelegate* old = itemDelegate();
    setItemDelegate(pixels > 0 ? new FixedRowDelegate(pixels, this)
                               : new QStyledItemDelegate(this));
    // A view does not own its delegate, so the replaced one is deleted here, and only if this list
    // box is its parent; deleteLater lets a call still running in it finish.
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

void ListBox::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    PaintTexts(event->region());
}

void ListBox::PaintTexts(const QRegion& region) {
    // setItemHeight installs this delegate only for a positive height, so past this check
    // itemHeight_ can serve as a divisor.
    const auto* delegate = dynamic_cast<const FixedRowDelegate*>(itemDelegate());
    if (delegate == nullptr) {
        return;
    }
    const Fonts::Reach reach = Fonts::DrawnReach(font(), viewport());
    // The rows whose text can reach into the region: down to its bottom, and
    // from as far above its top as a text reaches.
    const QRect bounds = region.boundingRect();
    // Rounded up, so that a partly covered pixel line counts: a reach of 14.2 gives 15.
    const int above = static_cast<int>(std::ceil(reach.ascent + reach.descent));
    // Rows above the viewport reach into it too: start that many rows before
    // the first one in the region.
    const QModelIndex top = indexAt(QPoint(0, std::max(0, bounds.top())));
    // With above at 15 and rows of 12 pixels, 15 / 12 + 1 = 2 rows are added, so a region starting
    // in row 10 is scanned from row 8. Where no row lies at the region's top, the scan starts at
    // row 0.
    const int first = top.isValid() ? std::max(0, top.row() - above / itemHeight_ - 1) : 0;
    QPainter painter(viewport());
    painter.setClipRegion(region);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    for (int row = first; row < count(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        const QRect rect = visualRect(index);
        // Rows run downwards, so the first one below the region ends the scan.
        if (rect.top() > bounds.bottom()) {
            break;
        }
        if (rect.bottom() < bounds.top() - above || isRowHidden(row)) {
            continue;
        }
        option.rect = rect;
        // option is reused from row to row, so the flag has to be cleared as well as set.
        option.state.setFlag(QStyle::State_Selected, selectionModel()->isSelected(index));
        const QStyleOptionViewItem text = delegate->TextOption(option, index);
        const QRect textRect = style()->subElementRect(QStyle::SE_ItemViewItemText, &text, this);
        const QString shown =
            fontMetrics().elidedText(text.text, textElideMode(), textRect.width());
        // drawText takes the baseline, so adding the ascent puts the highest glyphs at the row's
        // top edge; the style decides only the horizontal position.
        const QPointF origin(textRect.left(), rect.top() + reach.ascent);
        const QPalette::ColorGroup group = !isEnabled()       ? QPalette::Disabled
                                           : isActiveWindow() ? QPalette::Active
                                                              : QPalette::Inactive;
        painter.setFont(text.font);
        if ((option.state & QStyle::State_Selected) != 0) {
            painter.save();
            // A selected text is drawn twice from the same origin: here in the highlight's text
            // colour, clipped to the row, then in the plain colour, clipped to everything but the
            // row. IntersectClip keeps both within the repaint region.
            painter.setClipRect(rect, Qt::IntersectClip);
            painter.setPen(palette().color(group, QPalette::HighlightedText));
            painter.drawText(origin, shown);
            painter.restore();
            painter.save();
            painter.setClipRegion(QRegion(viewport()->rect()).subtracted(rect), Qt::IntersectClip);
        } else {
            // Pairs with the restore below, which both branches share.
            painter.save();
        }
        painter.setPen(palette().color(group, QPalette::Text));
        painter.drawText(origin, shown);
        painter.restore();
    }
}

} // namespace zolt
