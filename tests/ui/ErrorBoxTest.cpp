/*
 * Checks how an error becomes a message box, from the stop added to its text to the exceptions
 * that end up in it. Some tests open the real box, which blocks its caller, so a timer queued
 * beforehand reads it into a BoxSeen and presses OK. The others put an ErrorPresenterSpy in the
 * box's place, and nothing blocks. Either the timer or the spy has to be in place before the code
 * that reports an error runs. The tests share the one Application instance, so what they set on it
 * has to be put back.
 */
#include "ui/framework/ErrorBox.hpp"

#include "ErrorPresenterSpy.hpp"
#include "support/System.hpp"
#include "support/TestNames.hpp"
#include "ui/framework/Application.hpp"
#include "ui/framework/Guard.hpp"
#include "ui/framework/QtStandardDialogs.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace zolt {
namespace {

struct TextCase {
    // Becomes part of the test's name through CaseName, so it has to be unique in the list and
    // made of letters, digits or underscores.
    const char* name;
    const char* message;
    const char* expected;

    // googletest finds this by argument-dependent lookup and prints the name instead of the
    // struct's raw bytes.
    friend void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }
};

class ErrorBoxTextTest : public testing::TestWithParam<TextCase> {};

TEST_P(ErrorBoxTextTest, AppendsAStopOnlyAfterACharacterAboveIt) {
    const TextCase& c = GetParam();
    EXPECT_EQ(ErrorBox::Text(QString::fromUtf8(c.message)), QString::fromUtf8(c.expected));
}

// The last character decides: a stop follows only if it sorts above "." (U+002E). So "c" (U+0063)
// gets one, while ")" (U+0029), a blank (U+0020) and "." itself do not. The astral character is
// two UTF-16 units in a QString, and its last unit, a low surrogate, is above "." as well.
INSTANTIATE_TEST_SUITE_P(
    Messages, ErrorBoxTextTest,
    testing::Values(TextCase{"Letter", "abc", "abc."},
                    TextCase{"Japanese", "/tmp/a.INI に書き込めません",
                             "/tmp/a.INI に書き込めません."},
                    TextCase{"ClosingParenthesis", "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)",
                             "ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)"},
                    TextCase{"AlreadyStopped", "abc.", "abc."}, TextCase{"Blank", "abc ", "abc "},
                    TextCase{"Hyphen", "a-", "a-"},               // U+002D sorts below "."
                    TextCase{"Slash", "a/", "a/."},               // U+002F sorts above "."
                    TextCase{"Ideographic", "終了。", "終了。."}, // U+3002 is above "." too
                    TextCase{"Astral", "𠀋", "𠀋."}, TextCase{"Empty", "", ""}),
    test::CaseName{});

// Finds the modal box once the event loop runs inside exec(), reads it, presses OK.
struct BoxSeen {
    bool found = false;
    QString caption;
    QString text;
    // Starts at a value the tests do not expect, as format and onTop do, so a field that was not
    // read cannot pass. The zero offCentre would pass, which is why found is asserted first.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    Qt::TextFormat format = Qt::AutoText;
    QWidget* owner = nullptr;
    bool onTop = false;
    QPoint offCentre;
};

// Call this before the code that opens the box: the timer fires in the box's own event loop. It
// holds a reference to seen, which must outlive that call.
void InspectAndAcceptNextBox(BoxSeen& seen) {
    QTimer::singleShot(0, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            // Leaves found false, which the tests assert before they look at the rest.
            return;
        }
        seen.found = true;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            seen.buttons << button->text();
        }
        seen.format = box->textFormat();
        seen.owner = box->parentWidget();
        seen.onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        seen.offCentre = box->frameGeometry().center() - box->screen()->geometry().center();
        // Ends exec() and lets the blocked caller go on, so everything is read before it.
        box->accept();
    });
}

TEST(ErrorBoxTest, ShowsTheTitleTheErrorIconAndOneOkButton) {
    BoxSeen seen;
    InspectAndAcceptNextBox(seen);
    ErrorBox::Show(nullptr, QStringLiteral("Caption"), QStringLiteral("Text."));
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, QStringLiteral("Caption"));
    EXPECT_EQ(seen.text, QStringLiteral("Text."));
    EXPECT_EQ(seen.icon, QMessageBox::Critical);
    EXPECT_EQ(seen.buttons, QStringList{QStringLiteral("OK")});
    // The length adds both axes, so an offset of (1, 1) from rounding passes and (2, 1) does not.
    EXPECT_LE(seen.offCentre.manhattanLength(), 2) << "not centred on the screen";
}

// A path is shown as its characters, whatever markup it seems to hold, and
// the box stays above the always-on-top window it belongs to.
TEST(MessageBoxTest, ShowsMarkupAsTextAboveItsAlwaysOnTopOwnerAndCentred) {
    QWidget owner(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    owner.resize(100, 50);
    owner.show();
    for (const char* path : {"<b>x", "a&lt;b", "<img src=/x>y"}) {
        const QString text = QString::fromUtf8(path);
        for (const bool error : {true, false}) {
            // Fresh for each box, because the button texts are appended and found has to start
            // false.
            BoxSeen seen;
            InspectAndAcceptNextBox(seen);
            if (error) {
                // Show takes finished text: "<b>x" is expected back without a stop, although "x"
                // sorts above ".".
                ErrorBox::Show(&owner, QStringLiteral("c"), text);
            } else {
                QtStandardDialogs(test::Files()).Information(&owner, QStringLiteral("c"), text);
            }
            ASSERT_TRUE(seen.found) << path;
            EXPECT_EQ(seen.text, text) << path;
            // The text check alone would not do, since text() returns the string as set, whatever
            // format it is drawn in.
            EXPECT_EQ(seen.format, Qt::PlainText) << path;
            EXPECT_EQ(seen.owner, &owner) << path;
            EXPECT_TRUE(seen.onTop) << path;
            EXPECT_LE(seen.offCentre.manhattanLength(), 2) << path << ": not centred";
        }
    }
}

TEST(MessageBoxTest, AnErrorBelongsToTheVisibleWindowWhenNoneIsActive) {
    QWidget window;
    window.resize(100, 50);
    window.show();
    BoxSeen seen;
    InspectAndAcceptNextBox(seen);
    // Guarded is given no owner, so the box has to find the window by itself.
    Guarded([] { throw std::runtime_error("boom"); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.owner, &window);
}

TEST(GuardTest, ShowsAnEscapingErrorInTheBoxWithTheTitleAsCaption) {
    BoxSeen seen;
    InspectAndAcceptNextBox(seen);
    Guarded([] { throw std::runtime_error("/tmp/z.INI に書き込めません"); });
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.caption, QStringLiteral(ZOLT_TITLE));
    // The message ends in a character above ".", so this path adds the stop.
    EXPECT_EQ(seen.text, QStringLiteral("/tmp/z.INI に書き込めません."));
}

TEST(GuardTest, LetsTheHandlerRunToItsEndWhenNothingEscapes) {
    test::ErrorPresenterSpy spy;
    int steps = 0;
    Guarded([&steps] { ++steps; });
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(spy.shown.empty());
}

TEST(GuardTest, ShowsAnExceptionThatIsNoStandardOneToo) {
    // Without the spy a real box would open here and block, as no timer is queued to accept it.
    test::ErrorPresenterSpy spy;
    Guarded([] { throw 42; });
    ASSERT_EQ(spy.shown.size(), 1u);
    // An int carries no message, so the test asks only that some text is shown.
    EXPECT_FALSE(spy.shown[0].text.isEmpty());
}

// An event handler that throws, reached straight from the event loop.
class ThrowingObject : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::User) {
            throw std::runtime_error("boom");
        }
        return QObject::event(e);
    }
};

TEST(ApplicationTest, KeepsAnExceptionFromAnEventHandlerOutOfTheEventLoop) {
    test::ErrorPresenterSpy spy;
    ThrowingObject target;
    // On the heap, because postEvent takes ownership and deletes the event once it is delivered.
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    bool laterEventRan = false;
    QTimer::singleShot(0, [&laterEventRan] { laterEventRan = true; });
    // Two passes, so that the timer gets its turn even if the first pass serves only the posted
    // event.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.shown.size(), 1u);
    EXPECT_EQ(spy.shown[0].caption, QStringLiteral(ZOLT_TITLE));
    EXPECT_EQ(spy.shown[0].text, QStringLiteral("boom."));
    EXPECT_TRUE(laterEventRan);
}

TEST(ApplicationTest, NamesAWindowInTheTaskListByTheTitleKeepingItsOwnText) {
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("Form1"));
    Application::Instance()->NameInTaskList(window);
    // Not created before it is placed: some window managers keep a window
    // where it was created.
    EXPECT_EQ(window.windowHandle(), nullptr);
    window.show();
    ASSERT_NE(window.windowHandle(), nullptr);
    // Read after show(), when the native window exists. Qt would normally give it the widget's own
    // title, here "Form1".
    EXPECT_EQ(window.windowHandle()->title(), QStringLiteral(ZOLT_TITLE));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Form1"));
    // No caption carries the application's name.
    EXPECT_TRUE(QGuiApplication::applicationDisplayName() == QCoreApplication::applicationName());
}

// The standard dialogs speak the session's language.
TEST(ApplicationTest, LoadsQtsOwnTranslationsForALocale) {
    Application& app = *Application::Instance();
    ASSERT_TRUE(app.LoadQtTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"),
              QStringLiteral("キャンセル"));
    // The result is not asserted, as Qt's source texts are already English. What counts is that
    // the Japanese texts stop answering, here and for later tests that read a button's text.
    app.LoadQtTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

} // namespace
} // namespace zolt
