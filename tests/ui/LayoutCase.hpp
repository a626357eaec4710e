#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QWidget>
#include <gtest/gtest.h>
#include <ostream>

namespace zolt::test {

// One component of a window's layout as laid out.
struct ComponentCase {
    const char* name;
    const char* parent;
    QRect geometry;
    const char* text;
    int pixelSize;
    bool bold;
    QColor colour; // invalid: a label takes the window's own text colour

    // Names the case in test output.
    friend void PrintTo(const ComponentCase& c, std::ostream* os) { *os << c.name; }
};

// The text a component shows, whatever kind it is.
inline QString TextOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
        return edit->text();
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
        return group->title();
    }
    return {};
}

// Checks the component c names in window: parent, geometry, text, font and,
// for a label or a coloured component, a transparent background and the colour.
inline void ExpectLaidOut(const QWidget& window, const ComponentCase& c) {
    const auto* widget = window.findChild<QWidget*>(QString::fromLatin1(c.name));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), QString::fromLatin1(c.parent));
    EXPECT_EQ(widget->geometry(), c.geometry);
    EXPECT_EQ(TextOf(widget), QString::fromUtf8(c.text));
    EXPECT_EQ(widget->font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(widget->font().pixelSize(), c.pixelSize);
    EXPECT_EQ(widget->font().bold(), c.bold);
    if (qobject_cast<const QLabel*>(widget) == nullptr && !c.colour.isValid()) {
        return;
    }
    EXPECT_FALSE(widget->autoFillBackground()); // transparent
    const QColor expected =
        c.colour.isValid() ? c.colour : window.palette().color(QPalette::WindowText);
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(widget->palette().color(group, QPalette::WindowText), expected);
    }
}

} // namespace zolt::test
