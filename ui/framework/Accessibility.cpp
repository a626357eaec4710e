/*
 * Qt calls the factory function Interface when it needs an accessible object for a widget, and the
 * function picks a Panel, a Container or nothing, which leaves the choice to Qt. Container filters
 * decorative labels out of the child list, and Panel builds on it to add a press action.
 * InstallAccessibility registers the factory, which has to happen before Qt's answers can differ
 * from its defaults.
 */
#include "ui/framework/Accessibility.hpp"

#include "ui/framework/ClickPanel.hpp"
#include "ui/framework/StaticLabel.hpp"

#include <QAccessibleWidget>
#include <QDialog>
#include <QMetaObject>
#include <QPointer>

namespace zolt {
namespace {

// Accepts null and objects of other classes, for which the cast gives null and the answer is
// false.
bool Decorative(const QObject* object) {
    const auto* label = qobject_cast<const StaticLabel*>(object);
    return label != nullptr && label->decorative();
}

// A widget with the children a screen reader should know of: decorative
// labels left out, every other child widget in order.
class Container : public QAccessibleWidget {
public:
    Container(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    [[nodiscard]] int childCount() const override { return static_cast<int>(Children().size()); }

    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        const QWidgetList children = Children();
        if (index < 0 || index >= children.size()) {
            return nullptr;
        }
        return QAccessible::queryAccessibleInterface(children.at(index));
    }

    // Gives -1 for a child that the list leaves out, and for one whose object is not a widget.
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) {
            return -1;
        }
        return static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())));
    }

private:
    // The count, the lookup by index and the reverse lookup all use this list, so their indices
    // agree. With children logo, shadow (decorative) and edit, the count is 2 and edit has index
    // 1. It is rebuilt on each call, so added or removed children show up at once.
    [[nodiscard]] QWidgetList Children() const {
        QWidgetList shown;
        for (QObject* child : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // Windows parented to this widget, such as a dialog, are top-level and do not count as
            // its content.
            if (w != nullptr && !w->isWindow() && !Decorative(w)) {
                shown.push_back(w);
            }
        }
        return shown;
    }
};

// The panel: a button whose press clicks it. The click runs after the call
// that asked for it has returned, as the window it opens runs its own loop.
class Panel : public Container {
public:
    explicit Panel(ClickPanel* panel) : Container(panel, QAccessible::Button) {}

    [[nodiscard]] QStringList actionNames() const override {
        return {QAccessibleActionInterface::pressAction()};
    }

    void doAction(const QString& action) override {
        if (action != QAccessibleActionInterface::pressAction()) {
            return;
        }
        // The cast holds because the constructor accepts only a ClickPanel. The QPointer becomes
        // null if the panel is destroyed before the queued call runs.
        QPointer<ClickPanel> panel(static_cast<ClickPanel*>(widget()));
        QMetaObject::invokeMethod(
            panel,
            [panel] {
                if (panel != nullptr) {
                    panel->Click();
                }
            },
            Qt::QueuedConnection);
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }
};

bool HasDecorativeChild(const QWidget& widget) {
    for (const QObject* child : widget.children()) {
        if (Decorative(child)) {
            return true;
        }
    }
    return false;
}

// The order of the tests matters: a ClickPanel becomes a button even if it has decorative
// children, and a window that refuses focus becomes a notification before its children are looked
// at.
QAccessibleInterface* Interface(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    // Asked once per class of the object's ancestry: answered for its own.
    if (widget == nullptr || className != QLatin1String(object->metaObject()->className())) {
        return nullptr;
    }
    if (auto* panel = qobject_cast<ClickPanel*>(widget)) {
        return new Panel(panel);
    }
    if (widget->isWindow() && widget->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)) {
        return new Container(widget, QAccessible::Notification);
    }
    // Only direct children are examined. Without a decorative one there is nothing to filter, so
    // Qt's own interface serves.
    if (HasDecorativeChild(*widget)) {
        return new Container(widget, qobject_cast<QDialog*>(widget) != nullptr
                                         ? QAccessible::Dialog
                                         : QAccessible::Client);
    }
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    // The static's initialiser runs on the first call only, which keeps the factory from being
    // registered again.
    static const bool installed = [] {
        QAccessible::installFactory(&Interface);
        return true;
    }();
    (void)installed;
}

} // namespace zolt
