#include "ui/framework/StaticLabel.hpp"

#include "ui/framework/Fonts.hpp"

#include <QFontMetricsF>
#include <QGraphicsEffect>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace zolt {
namespace {

// A widget paints only inside itself; an effect on it may paint around it.
// This one paints the label's text in place of the label, over whatever area
// the glyphs cover, and the widget's own painting never runs.
class WholeText : public QGraphicsEffect {
public:
    explicit WholeText(StaticLabel& label) : QGraphicsEffect(&label), label_(&label) {}

    // Qt asks with the label's box in whichever coordinates it works in, so
    // the answer is that box grown by as much as the text reaches past it.
    [[nodiscard]] QRectF boundingRectFor(const QRectF& sourceRect) const override {
        // Where the last text went too, so a shorter text that replaces it
        // repaints all of it.
        const QRectF reach = label_->TextArea().united(drawn_);
        const QRectF box = label_->rect();
        return sourceRect.adjusted(std::min(0.0, reach.left() - box.left()),
                                   std::min(0.0, reach.top() - box.top()),
                                   std::max(0.0, reach.right() - box.right()),
                                   std::max(0.0, reach.bottom() - box.bottom()));
    }

protected:
    void draw(QPainter* painter) override {
        const QPalette::ColorGroup group = !label_->isEnabled()       ? QPalette::Disabled
                                           : label_->isActiveWindow() ? QPalette::Active
                                                                      : QPalette::Inactive;
        painter->save();
        // Inside the parent's frame, which a long text would otherwise cover.
        if (const QWidget* parent = label_->parentWidget()) {
            painter->setClipRect(QRectF(parent->contentsRect()).translated(-label_->pos()),
                                 Qt::IntersectClip);
        }
        painter->setFont(Fonts::Drawn(label_->font()));
        painter->setPen(label_->palette().color(group, label_->foregroundRole()));
        painter->drawText(label_->TextOrigin(), label_->text());
        painter->restore();
        drawn_ = label_->TextArea();
    }

private:
    StaticLabel* label_;
    QRectF drawn_;
};

} // namespace

StaticLabel::StaticLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setGraphicsEffect(new WholeText(*this)); // owned by the label
}

int StaticLabel::pixelHeight() const {
    return font().pixelSize();
}

void StaticLabel::setPixelHeight(int pixels) {
    QFont f = font();
    f.setPixelSize(pixels);
    setFont(f);
}

QPointF StaticLabel::TextOrigin() const {
    const QRectF box = contentsRect();
    const QFont drawn = Fonts::Drawn(font());
    const Fonts::Reach reach = Fonts::DrawnReach(drawn, this);
    const qreal width = QFontMetricsF(drawn, this).horizontalAdvance(text());
    const Qt::Alignment align = alignment();
    qreal x = box.left();
    if (align & Qt::AlignHCenter) {
        x += (box.width() - width) / 2;
    } else if (align & Qt::AlignRight) {
        x += box.width() - width;
    }
    // The glyphs' reach, not the face's line, is fitted to the box: it is
    // what shows, and a stand-in face's line may be far taller than its glyphs.
    qreal baseline = box.top() + reach.ascent;
    if (align & Qt::AlignVCenter) {
        baseline += (box.height() - reach.ascent - reach.descent) / 2;
    } else if (align & Qt::AlignBottom) {
        baseline = box.bottom() + 1 - reach.descent;
    }
    return {x, baseline};
}

QRectF StaticLabel::TextArea() const {
    const QFontMetricsF metrics(Fonts::Drawn(font()), this);
    const QPointF origin = TextOrigin();
    const QRectF line(0, -metrics.ascent(), metrics.horizontalAdvance(text()),
                      metrics.ascent() + metrics.descent());
    // A pixel more all round for antialiasing.
    return line.united(metrics.boundingRect(text())).translated(origin).adjusted(-1, -1, 1, 1);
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
