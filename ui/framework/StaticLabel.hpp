#pragma once

#include <QLabel>

namespace zolt {

// A label that takes mouse clicks and ignores them, so a click on it never
// reaches the widget below (a plain QLabel passes it on to its parent). Its
// text is plain text: a file name that looks like markup shows as it is.
//
// It draws its one line of text whole, with whatever face stands in for the
// window font (asked for alone, Fonts::Drawn): placed in its box by how far
// the glyphs really reach (see Fonts::DrawnReach), and painted past the box
// where they reach further, as far as the parent allows. The box alone takes
// the clicks.
class StaticLabel : public QLabel {
    Q_OBJECT
    // The character height in pixels, keeping the rest of the font.
    Q_PROPERTY(int pixelHeight READ pixelHeight WRITE setPixelHeight)
    // Drawing only, a shadow of another label's text: screen readers leave it out.
    Q_PROPERTY(bool decorative READ decorative WRITE setDecorative)

public:
    explicit StaticLabel(QWidget* parent = nullptr);

    [[nodiscard]] int pixelHeight() const;
    void setPixelHeight(int pixels);

    [[nodiscard]] bool decorative() const { return decorative_; }
    void setDecorative(bool decorative) { decorative_ = decorative; }

    // Where the text is drawn, in the label's coordinates: the baseline's
    // start, and the rectangle its glyphs may cover.
    [[nodiscard]] QPointF TextOrigin() const;
    [[nodiscard]] QRectF TextArea() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool decorative_ = false;
};

} // namespace zolt
