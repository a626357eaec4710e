#pragma once

#include <QPushButton>

namespace zolt {

// A push button that Enter presses while it has the focus, as Space does. It
// is never a default button: Enter pressed elsewhere in its window does not
// reach it.
class Button : public QPushButton {
    Q_OBJECT

public:
    explicit Button(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace zolt
