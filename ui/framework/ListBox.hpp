#pragma once

#include <QListWidget>
#include <QMenu>
#include <QPointer>

namespace zolt {

// A list box: rows of one fixed height, and a pop-up menu that a right click
// (or the menu key) opens without touching the selection.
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

private:
    int itemHeight_ = 0;
    QPointer<QMenu> popupMenu_;
};

} // namespace zolt
