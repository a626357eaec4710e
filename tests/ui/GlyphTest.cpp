// Every text of both windows draws whole, whichever face stands in for the
// window font and at any scale. The test command runs these once per face
// (fontconfig limited to it, ZOLT_TEST_FONT naming the family it must give)
// and per scale (QT_SCALE_FACTOR); the plain run uses the system's faces.
//
// Ink is what differs between a window drawn with a text and drawn without
// it, so whatever the text reaches beyond its box is counted too.
#include "ErrorPresenterSpy.hpp"
#include "FakeDialogs.hpp"
#include "platform/LocaleCollator.hpp"
#include "support/MemoryTree.hpp"
#include "support/RecordingLauncher.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"
#include "ui/Unit1.hpp"
#include "ui/Unit2.hpp"
#include "ui/framework/Fonts.hpp"
#include "ui/framework/ListBox.hpp"
#include "ui/framework/RadioButton.hpp"
#include "ui/framework/StaticLabel.hpp"
#include "ui/framework/WindowOwner.hpp"
#include "ui_Unit1.h"
#include "ui_Unit2.h"

#include <QDir>
#include <QFontInfo>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>

namespace zolt {
namespace {

class FixedClock : public Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() const override { return 0; }
};

// The device pixels in which a and b (the same size) differ.
QRect InkBetween(const QImage& a, const QImage& b) {
    QRect ink;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            if (p != q) {
                ink |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

QImage Picture(QWidget& window) {
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The ink of a text: window drawn with it, then with blank() in force.
QRect InkOf(QWidget& window, const std::function<void()>& blank,
            const std::function<void()>& restore) {
    const QImage with = Picture(window);
    blank();
    const QImage without = Picture(window);
    restore();
    return InkBetween(with, without);
}

// The windows over one settings file, with the face check of the run.
class Glyphs : public testing::Test {
protected:
    void SetUp() override {
        test::WriteBytes(path_, test::IniWith({"/opt/gjpqy-supertux", "/opt/上海", "/opt/Typo"}));
    }

    std::unique_ptr<TForm1> Form1(const std::string& entry) {
        test::WriteBytes(path_, test::IniWith({entry}));
        Startup startup(StartupServices{test::RealSettings(path_, rules_), std::nullopt,
                                        dir_.path().string(), rules_, UserFacts::OfThisProcess(),
                                        test::Files(), directories_, launcher_, clock_});
        auto form = std::make_unique<TForm1>(
            StartupOutcome::Run(startup), std::chrono::steady_clock::now(),
            Form2Services{test::RealSettings(path_, rules_), rules_, collator_, dialogs_});
        form->Timer1->stop();
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        return form;
    }

    TForm2& Form2() {
        form2_.emplace(
            Form2Services{test::RealSettings(path_, rules_), rules_, collator_, dialogs_});
        TForm2& form = *form2_->get();
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }

    // The run names the face it limited fontconfig to: the windows must get
    // it, and a label draws with it too.
    static void ExpectTheRunsFace(const QWidget& widget) {
        const QString wanted = qEnvironmentVariable("ZOLT_TEST_FONT");
        if (!wanted.isEmpty()) {
            EXPECT_EQ(QFontInfo(widget.font()).family(), wanted);
            EXPECT_EQ(QFontInfo(Fonts::Drawn(widget.font())).family(), wanted);
        }
    }

    test::TempDir dir_;
    std::string path_ = dir_ / "zolt.INI";
    const TextRules rules_ = TextRules::ForLocale("C.UTF-8");
    LocaleCollator collator_{"en_US.UTF-8", rules_};
    test::FakeDialogs dialogs_;
    test::MemoryTree directories_{test::MemoryTree::Style::Posix};
    test::RecordingLauncher launcher_;
    FixedClock clock_;
    test::ErrorPresenterSpy errors_;
    std::optional<WindowOwner<TForm2>> form2_;
};

// The lowest and the highest ink of the columns from..to, in device pixels,
// between the rows top and bottom (all rows by default).
struct Rows {
    int top = -1;
    int bottom = -1;
};
Rows InkRows(const QImage& picture, const QRgb background, int from, int to, int top = 0,
             int bottom = -1) {
    Rows rows;
    bottom = bottom < 0 ? picture.height() - 1 : bottom;
    for (int y = std::max(0, top); y <= std::min(bottom, picture.height() - 1); ++y) {
        for (int x = std::max(0, from); x <= std::min(to, picture.width() - 1); ++x) {
            if (picture.pixel(x, y) != background) {
                rows.top = rows.top < 0 ? y : rows.top;
                rows.bottom = y;
                break;
            }
        }
    }
    return rows;
}

// Where the glyphs of a line reach around the bottom of an "o" (which sits on
// the baseline) in the columns of its first word, in device pixels: how far
// above it the line's tallest glyph goes, and how far below it the word goes.
struct Reach {
    int above = 0;
    int below = 0;
    friend bool operator==(const Reach&, const Reach&) = default;
    friend void PrintTo(const Reach& r, std::ostream* os) {
        *os << r.above << " above, " << r.below << " below";
    }
};

// The same line drawn by the face itself, on nothing that could cut it.
QImage Drawn(const QFont& font, const QColor& ink, const QColor& background, const QString& line,
             qreal scale) {
    QImage picture(QSize(800, 120) * scale, QImage::Format_RGB32);
    picture.setDevicePixelRatio(scale);
    picture.fill(background);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QPointF(20, 60), line);
    return picture;
}

// The message line names the drawn program in full: a name of descenders is
// drawn as deep below the baseline as the face draws it, against a name of
// one "o" on the baseline, and the kanji after it as high.
TEST_F(Glyphs, TheMessageLineDrawsDescendersAsDeepAsTheFace) {
    const QString words = QStringLiteral("を起動してみました。");
    for (const QString& name : {QStringLiteral("gjpqy"), QStringLiteral("g j p q y")}) {
        SCOPED_TRACE(name.toStdString());
        const auto withO = Form1("/opt/o");
        const auto withName = Form1("/opt/" + name.toStdString());
        ASSERT_TRUE(errors_.shown.empty());
        StaticLabel& lineO = *withO->Components().Label1;
        StaticLabel& lineName = *withName->Components().Label1;
        ASSERT_EQ(lineName.text(), name + words);
        ExpectTheRunsFace(lineName);
        const qreal scale = withName->devicePixelRatio();
        const QRgb background = withName->palette().color(QPalette::Window).rgb();

        // In the window: the columns of the name (and of the "o"), the whole line's top.
        const auto columns = [scale](const StaticLabel& label, const QString& first) {
            const qreal left = label.mapTo(label.window(), label.TextOrigin()).x();
            const qreal width = QFontMetricsF(label.font(), &label).horizontalAdvance(first);
            return std::pair{static_cast<int>(left * scale),
                             static_cast<int>((left + width) * scale) - 1};
        };
        // Inside the panel's bevel, above the logo.
        const QRect inside = withName->Components().Panel1->contentsRect();
        const int top = static_cast<int>(inside.top() * scale);
        const int bottom = static_cast<int>(withName->Components().Label4->y() * scale) - 1;
        const QImage pictureO = Picture(*withO);
        const QImage pictureName = Picture(*withName);
        const auto [oFrom, oTo] = columns(lineO, QStringLiteral("o"));
        const auto [nameFrom, nameTo] = columns(lineName, name);
        const int baseline = InkRows(pictureO, background, oFrom, oTo, top, bottom).bottom;
        const int right = static_cast<int>(inside.right() * scale);
        const Reach shown{baseline - InkRows(pictureName, background, top, right, top, bottom).top,
                          InkRows(pictureName, background, nameFrom, nameTo, top, bottom).bottom -
                              baseline};

        // As the face draws it.
        const QColor ink = lineName.palette().color(QPalette::Active, QPalette::WindowText);
        const QImage drawnO =
            Drawn(lineName.font(), ink, QColor(background), QStringLiteral("o") + words, scale);
        const QImage drawnName =
            Drawn(lineName.font(), ink, QColor(background), name + words, scale);
        const QFontMetricsF metrics(lineName.font());
        const int from = static_cast<int>(20 * scale);
        const int drawnBaseline =
            InkRows(
                drawnO, background, from,
                static_cast<int>((20 + metrics.horizontalAdvance(QStringLiteral("o"))) * scale) - 1)
                .bottom;
        const Reach drawn{
            drawnBaseline - InkRows(drawnName, background, 0, drawnName.width()).top,
            InkRows(drawnName, background, from,
                    static_cast<int>((20 + metrics.horizontalAdvance(name)) * scale) - 1)
                    .bottom -
                drawnBaseline};
        ASSERT_GT(drawn.below, 0);
        EXPECT_EQ(shown, drawn);
    }
}

// One text of a window, and how to take it away without moving anything else.
struct TextCase {
    const char* name;
    const char* component;
    int row;               // for the list box: which row; -1 otherwise
    bool selected = false; // for the list box: the row is selected
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

// The same component alone in a window with room all round: the whole text.
class Roomy {
public:
    explicit Roomy(const QWidget& like) {
        window_.setFont(like.window()->font());
        window_.resize(like.width() + 2 * kRoom + 40, like.height() + 2 * kRoom + 40);
    }
    QWidget& Window() { return window_; }
    // The component's box, grown by the room on every side: an even growth
    // keeps a centred text on the same fraction of a pixel.
    [[nodiscard]] QRect Box(const QWidget& like) const {
        return QRect(QPoint(20, 20), like.size() + QSize(2 * kRoom, 2 * kRoom));
    }
    void Show() {
        window_.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window_));
    }

private:
    static constexpr int kRoom = 40;
    QWidget window_;
};

void Copy(const QWidget& from, QWidget& to) {
    to.setFont(from.font());
    to.setPalette(from.palette());
    to.setEnabled(from.isEnabled());
}

// Sets a text component's text (a group box's title, a row's text).
void SetText(QWidget& widget, int row, const QString& text) {
    if (auto* list = qobject_cast<QListWidget*>(&widget)) {
        list->item(row)->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        button->setText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
        edit->setText(text);
    }
}

QString TextOf(const QWidget& widget, int row) {
    if (const auto* list = qobject_cast<const QListWidget*>(&widget)) {
        return list->item(row)->text();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return button->text();
    }
    if (const auto* edit = qobject_cast<const QLineEdit*>(&widget)) {
        return edit->text();
    }
    return {};
}

// A group box's title cannot go without moving its frame: it is made
// invisible instead, its children keeping their colours.
QRect TitleInk(QGroupBox& box) {
    const QPalette kept = box.palette();
    std::vector<std::pair<QWidget*, QPalette>> children;
    for (QWidget* child : box.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        children.emplace_back(child, child->palette());
        // Their own copy, every colour set, inherits nothing.
        QPalette own = child->palette();
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
            for (const QPalette::ColorGroup group :
                 {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
                own.setColor(group, role, own.color(group, role));
            }
        }
        child->setPalette(own);
    }
    QPalette hidden = kept;
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text}) {
        hidden.setColor(role, kept.color(QPalette::Window));
    }
    const QRect ink = InkOf(
        *box.window(), [&] { box.setPalette(hidden); }, [&] { box.setPalette(kept); });
    for (auto& [child, palette] : children) {
        child->setPalette(palette);
    }
    return ink;
}

QRect InkInWindow(QWidget& widget, int row) {
    if (auto* box = qobject_cast<QGroupBox*>(&widget)) {
        return TitleInk(*box);
    }
    // The logo's three copies overlap: the others are out of the way while one
    // is measured.
    std::vector<QWidget*> others;
    if (qobject_cast<StaticLabel*>(&widget) != nullptr) {
        for (StaticLabel* label :
             widget.parentWidget()->findChildren<StaticLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label != &widget && label->isVisible()) {
                label->hide();
                others.push_back(label);
            }
        }
    }
    const QString text = TextOf(widget, row);
    const QRect ink = InkOf(
        *widget.window(), [&] { SetText(widget, row, {}); }, [&] { SetText(widget, row, text); });
    for (QWidget* other : others) {
        other->show();
    }
    return ink;
}

// A fresh component like widget, in a roomy window, with its text.
QRect InkWithRoom(const QWidget& widget, int row, bool selected) {
    const QString text = TextOf(widget, row);
    Roomy roomy(widget);
    QWidget* twin = nullptr;
    if (const auto* label = qobject_cast<const StaticLabel*>(&widget)) {
        auto* copy = new StaticLabel(&roomy.Window());
        copy->setAlignment(label->alignment());
        twin = copy;
    } else if (const auto* list = qobject_cast<const ListBox*>(&widget)) {
        auto* copy = new ListBox(&roomy.Window());
        // Rows as high as the room: nothing below can cut a row's text.
        copy->setItemHeight(roomy.Box(widget).height());
        copy->addItem(list->item(row)->text());
        copy->item(0)->setSelected(selected);
        twin = copy;
        row = 0;
    } else if (qobject_cast<const RadioButton*>(&widget) != nullptr) {
        auto* copy = new RadioButton(&roomy.Window());
        copy->setChecked(qobject_cast<const RadioButton*>(&widget)->isChecked());
        twin = copy;
    } else if (qobject_cast<const QPushButton*>(&widget) != nullptr) {
        auto* copy = new QPushButton(&roomy.Window());
        copy->setAutoDefault(false);
        twin = copy;
    } else if (qobject_cast<const QLineEdit*>(&widget) != nullptr) {
        auto* copy = new QLineEdit(&roomy.Window());
        copy->setReadOnly(true);
        twin = copy;
    } else if (const auto* box = qobject_cast<const QGroupBox*>(&widget)) {
        auto* copy = new QGroupBox(box->title(), &roomy.Window());
        twin = copy;
    }
    if (twin == nullptr) {
        ADD_FAILURE() << "no twin for " << widget.metaObject()->className();
        return {};
    }
    Copy(widget, *twin);
    twin->setGeometry(roomy.Box(widget));
    if (qobject_cast<QGroupBox*>(twin) == nullptr) {
        SetText(*twin, row, text);
    }
    roomy.Show();
    return InkInWindow(*twin, row);
}

class WindowGlyphs : public Glyphs, public testing::WithParamInterface<TextCase> {
protected:
    void ExpectWhole(QWidget& window) {
        auto* widget = window.findChild<QWidget*>(QString::fromLatin1(GetParam().component));
        ASSERT_NE(widget, nullptr);
        ExpectTheRunsFace(*widget);
        if (GetParam().selected) {
            qobject_cast<QListWidget*>(widget)->item(GetParam().row)->setSelected(true);
        }
        const QRect shown = InkInWindow(*widget, GetParam().row);
        ASSERT_FALSE(shown.isEmpty()) << "no text drawn";
        const QRect whole = InkWithRoom(*widget, GetParam().row, GetParam().selected);
        EXPECT_EQ(shown.size(), whole.size())
            << "drawn at " << shown.x() << "," << shown.y() << " in the window";
        const QString folder = qEnvironmentVariable("ZOLT_GLYPH_PICTURES");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            window.grab().save(folder + QLatin1Char('/') +
                               QString::fromLatin1(window.metaObject()->className())
                                   .section(QLatin1Char(':'), -1) +
                               QStringLiteral(".png"));
        }
    }
};

class Form1Glyphs : public WindowGlyphs {};
class Form2Glyphs : public WindowGlyphs {};

TEST_P(Form1Glyphs, DrawsTheTextWhole) {
    const auto form = Form1("/opt/gjpqy-supertux");
    ExpectWhole(*form);
}

TEST_P(Form2Glyphs, DrawsTheTextWhole) {
    TForm2& form = Form2();
    // A path of descenders and kanji in the path box.
    form.Components().Edit1->setText(QStringLiteral("/opt/gjpqy/上海"));
    ExpectWhole(form);
}

const TextCase kForm1Texts[] = {
    {"Label1", "Label1", -1},
    {"Label2", "Label2", -1},
    {"Label3", "Label3", -1},
    {"Label4", "Label4", -1},
};
INSTANTIATE_TEST_SUITE_P(Texts, Form1Glyphs, testing::ValuesIn(kForm1Texts), test::CaseName{});

// The rows, sorted: gjpqy-supertux, Typo, 上海.
const TextCase kForm2Texts[] = {
    {"Label2", "Label2", -1},
    {"Label3", "Label3", -1},
    {"Label4", "Label4", -1},
    {"RowOfDescenders", "ListBox1", 0},
    {"RowOfCapitals", "ListBox1", 1},
    {"RowOfKanji", "ListBox1", 2},
    {"SelectedRowOfDescenders", "ListBox1", 0, true},
    {"Edit1", "Edit1", -1},
    {"Button1", "Button1", -1},
    {"Button2", "Button2", -1},
    {"Button3", "Button3", -1},
    {"Button4", "Button4", -1},
    {"GroupBox1", "GroupBox1", -1},
    {"RadioButton1", "RadioButton1", -1},
    {"RadioButton2", "RadioButton2", -1},
};
INSTANTIATE_TEST_SUITE_P(Texts, Form2Glyphs, testing::ValuesIn(kForm2Texts), test::CaseName{});

} // namespace
} // namespace zolt
