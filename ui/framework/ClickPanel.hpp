#pragma once

#include <QFrame>

namespace zolt {

// A panel with the raised one-pixel bevel that reports a click: a left-button
// press and release both inside it. Presses that a child takes never reach it.
class ClickPanel : public QFrame {
    Q_OBJECT

public:
    explicit ClickPanel(QWidget* parent = nullptr);

    // Clicks it, as a screen reader's press does.
    void Click();

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

} // namespace zolt
