/*
 * Runs modal message boxes that centre themselves, and finds a window to own a box when the caller
 * has none.
 */
#include "ui/framework/MessageBox.hpp"

#include "ui/framework/Placement.hpp"

#include <QApplication>
#include <QShowEvent>

namespace zolt {
namespace {

// A message box sizes itself as it shows, so it is centred from there.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        // Runs after the base class has sized the box, since centring needs the final size;
        // FirstShowing ignores later showings.
        first_.Before(*this, true);
    }

private:
    FirstShowing first_;
};

} // namespace

void ShowMessageBox(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                    const QString& text) {
    QWidget* window = owner != nullptr ? owner->window() : nullptr;
    CentredMessageBox box(icon, caption, text, QMessageBox::Ok, window);
    box.setTextFormat(Qt::PlainText);
    // The box does not inherit this flag from its parent, so it is copied before the box is shown.
    if (window != nullptr && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    box.exec();
}

QWidget* CurrentOwner() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow()) {
        return active;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    // Reached when the program has no active window, for instance while another program has the
    // focus; popups and tooltips are too short-lived to own a box.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        if ((*it)->isVisible() && (*it)->windowType() != Qt::Popup &&
            (*it)->windowType() != Qt::ToolTip) {
            return *it;
        }
    }
    return nullptr;
}

} // namespace zolt
