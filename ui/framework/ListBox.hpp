#pragma once

#include <QListWidget>
#include <QMenu>
#include <QPointer>

namespace zolt {

// A list box: rows of one fixed height, and a pop-up menu that a right click
// (or the menu key) opens without touching the selection.
//
// With a fixed row height, a row's text is drawn whole whatever face stands
// in for the font: its glyphs start at the top of the row (placed by how far
// they really reach, see Fonts::DrawnReach) and may reach into the row below.
// Rows are drawn first and every text over them, so no row hides part of
// another's text; the part of a selected row's text outside its highlight is
// drawn in the plain text colour, which shows on the plain background.
class ListBox : public QListWidget {
    Q_OBJECT
    // The height of every row in pixels; 0 leaves it to the style.
    Q_PROPERTY(int itemHeight READ itemHeight WRITE setItemHeight)

public:
    explicit ListBox(QWidget* parent = nullptr);

    [[nodiscard]] int itemHeight() const { return itemHeight_; }
    void setItemHeight(int pixels);

    // The menu a right click opens; nullptr for none. Not owned.
    void SetPopupMenu(QMenu* menu);
    [[nodiscard]] QMenu* PopupMenu() const { return popupMenu_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintTexts(const QRegion& region);

    int itemHeight_ = 0;
    QPointer<QMenu> popupMenu_;
};

} // namespace zolt
