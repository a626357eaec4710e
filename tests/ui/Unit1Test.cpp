#include "ui/Unit1.hpp"

#include "ErrorPresenterSpy.hpp"
#include "FakeDialogs.hpp"
#include "LayoutCase.hpp"
#include "launchlist/start/StartupOutcome.hpp"
#include "platform/HostCodeset.hpp"
#include "platform/LocaleCollator.hpp"
#include "support/MemoryTree.hpp"
#include "support/RecordingLauncher.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestLocales.hpp"
#include "support/TestNames.hpp"
#include "ui/framework/ClickPanel.hpp"
#include "ui/framework/Fonts.hpp"
#include "ui/framework/ListBox.hpp"
#include "ui/framework/StaticLabel.hpp"
#include "ui/framework/WindowOwner.hpp"
#include "ui_Unit1.h"
#include "ui_Unit2.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace zolt {
namespace {

// The clock that seeds the draw.
class FixedClock : public Clock {
public:
    std::uint32_t MillisecondsSinceMidnightUtc() const override { return 12345; }
};

// A settings file of the test's own, the start-up work run over it as the
// program runs it, and the window built on its outcome.
class Form1Test : public testing::Test {
protected:
    void WriteSettings(const std::string& text) { test::WriteBytes(settingsPath_, text); }

    // started: when the start-up work began, for the close timer.
    std::unique_ptr<TForm1>
    MakeForm(std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now()) {
        Startup startup(StartupServices{test::RealSettings(settingsPath_, rules_), std::nullopt,
                                        dir_.path().string(), rules_, UserFacts::OfThisProcess(),
                                        test::Files(), directories_, launcher_, clock_});
        return std::make_unique<TForm1>(
            StartupOutcome::Run(startup), started,
            Form2Services{test::RealSettings(settingsPath_, rules_), rules_, *collator_, dialogs_});
    }
    // The host's text value of a start under locale: the windows, the
    // collator and the error box all get it.
    void UseLocale(const char* locale) {
        rules_ = TextRules::ForLocale(locale);
        collator_ = std::make_unique<LocaleCollator>(locale, rules_);
        Application::Instance()->SetText(rules_);
    }
    void TearDown() override { Application::Instance()->SetText(TextRules::Posix()); }

    test::TempDir dir_;
    std::string settingsPath_ = dir_ / "zolt.INI";
    // Lists nothing of the real tree: a discovery finds nothing.
    test::MemoryTree directories_{test::MemoryTree::Style::Posix};
    test::RecordingLauncher launcher_;
    FixedClock clock_;
    TextRules rules_ = TextRules::Posix();
    std::unique_ptr<LocaleCollator> collator_ =
        std::make_unique<LocaleCollator>("en_US.UTF-8", rules_);
    test::FakeDialogs dialogs_;
};

using test::ComponentCase;

class Form1LayoutTest : public Form1Test, public testing::WithParamInterface<ComponentCase> {};

TEST_P(Form1LayoutTest, PlacesEachComponentAsLaidOut) {
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    test::ExpectLaidOut(*form, GetParam());
    form->Timer1->stop();
}

INSTANTIATE_TEST_SUITE_P(
    Components, Form1LayoutTest,
    testing::Values(
        ComponentCase{"Panel1", "TForm1", {0, 0, 354, 93}, "", 12, false, {}},
        ComponentCase{"Label1", "Panel1", {27, 40, 301, 12}, "Label1", 12, false, {}},
        ComponentCase{"Label3", "Panel1", {305, 71, 38, 16}, "Zolt.", 16, true, QColor(0xFFFFFF)},
        ComponentCase{"Label4", "Panel1", {303, 69, 38, 16}, "Zolt.", 16, true, QColor(0x808080)},
        ComponentCase{"Label2", "Panel1", {304, 70, 38, 16}, "Zolt.", 16, true, QColor(0xC0C0C0)}),
    test::CaseName{});

TEST_F(Form1Test, IsAFramelessFixedWindowOnTopWithTheLabelsInPaintingOrder) {
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->size(), QSize(354, 93));
    EXPECT_EQ(form->minimumSize(), QSize(354, 93));
    EXPECT_EQ(form->maximumSize(), QSize(354, 93));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Form1"));
    EXPECT_EQ(form->font().families(), Fonts::Families());
    EXPECT_EQ(form->font().pixelSize(), 12);

    // Later children paint over earlier ones.
    QStringList order;
    for (const QObject* child : form->Components().Panel1->children()) {
        order << child->objectName();
    }
    EXPECT_EQ(order, (QStringList{"Label1", "Label3", "Label4", "Label2"}));

    EXPECT_EQ(form->Components().Panel1->frameShape(), QFrame::Panel);
    EXPECT_EQ(form->Components().Panel1->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form->Components().Label1->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_FALSE(form->Components().Label1->wordWrap());
    // What is left of 2.5 s since the start-up work began, moments ago.
    EXPECT_GT(form->Timer1->interval(), 2000);
    EXPECT_LE(form->Timer1->interval(), 2500);
    EXPECT_TRUE(form->Timer1->isActive());
}

TEST_F(Form1Test, DrawsWithAnInstalledJapaneseFont) {
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    const QString used = QFontInfo(form->Components().Label1->font()).family();
    EXPECT_TRUE(Fonts::Families().contains(used)) << used.toStdString();
}

TEST_F(Form1Test, KeepsItsSizeAndCentresALongMessageLine) {
    WriteSettings("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/" + std::string(200, 'x') + "\n");
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    ASSERT_TRUE(errors.shown.empty());
    EXPECT_GT(form->Components().Label1->sizeHint().width(), 301);
    EXPECT_EQ(form->Components().Label1->geometry(), QRect(27, 40, 301, 12));
}

TEST_F(Form1Test, LabelsSwallowClicksWhileTheBarePanelReportsThem) {
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    // Which clicks reach the panel, not what a click opens.
    QObject::disconnect(form->Components().Panel1, &ClickPanel::clicked, form.get(), nullptr);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QSignalSpy clicks(form->Components().Panel1, &ClickPanel::clicked);

    for (QWidget* label : {static_cast<QWidget*>(form->Components().Label1),
                           static_cast<QWidget*>(form->Components().Label2),
                           static_cast<QWidget*>(form->Components().Label3),
                           static_cast<QWidget*>(form->Components().Label4)}) {
        QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(3, 3));
    }
    EXPECT_EQ(clicks.count(), 0);

    QTest::mouseClick(form->Components().Panel1, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);

    // Pressed inside, let go outside: no click.
    QTest::mousePress(form->Components().Panel1, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(form->Components().Panel1, Qt::LeftButton, {}, QPoint(400, 10));
    EXPECT_EQ(clicks.count(), 1);

    QTest::mouseClick(form->Components().Panel1, Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    form->Timer1->stop();
}

// The program started during the start-up work, before the window existed;
// showing the window starts nothing more.
TEST_F(Form1Test, ShowsTheMessageLineAndCentresOnTheFirstShowing) {
    WriteSettings("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/tools/marker\n");
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    EXPECT_TRUE(errors.shown.empty());
    EXPECT_EQ(form->Components().Label1->text(), QStringLiteral("markerを起動してみました。"));
    ASSERT_EQ(launcher_.started, std::vector<std::string>{"/opt/tools/marker"});

    form->show();
    form->hide();
    form->show();
    EXPECT_EQ(launcher_.started.size(), 1U);
    const QRect screen = form->screen()->geometry();
    EXPECT_EQ(form->geometry().center(), screen.center())
        << form->x() << "," << form->y() << " on " << screen.width() << "x" << screen.height();
    form->Timer1->stop();
}

TEST_F(Form1Test, AFailedStartupShowsTheErrorAndLeavesLabel1AndStartsNothing) {
    WriteSettings("[ItemCount]\nCount=-1\n[Item]\nFile0=/opt/tools/marker\n");
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    ASSERT_EQ(errors.shown.size(), 1u);
    EXPECT_EQ(errors.shown[0].caption, QStringLiteral(ZOLT_TITLE));
    EXPECT_EQ(errors.shown[0].text, QStringLiteral("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)"));
    EXPECT_EQ(form->Components().Label1->text(), QStringLiteral("Label1"));
    EXPECT_EQ(directories_.Opened(), 0); // a negative count is no first run

    form->show();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(launcher_.started.empty());
    form->Timer1->stop();
}

// The window goes 2.5 s after the start-up work began, however long that
// work took: a slow discovery leaves the window less time, or none.
struct CloseCase {
    const char* name;
    std::chrono::milliseconds startedAgo;
    // Bounds of the time from showing to closing, in ms.
    qint64 atLeast;
    qint64 atMost;
    friend void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }
};

class Form1CloseTest : public Form1Test, public testing::WithParamInterface<CloseCase> {};

TEST_P(Form1CloseTest, TheTimerCountsFromTheStartOfTheStartupWork) {
    WriteSettings("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/tools/marker\n");
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm(std::chrono::steady_clock::now() - GetParam().startedAgo);
    ASSERT_TRUE(errors.shown.empty());
    form->show();
    ASSERT_TRUE(form->isVisible());
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form->isVisible(); }, 6000));
    EXPECT_GE(shown.elapsed(), GetParam().atLeast);
    EXPECT_LE(shown.elapsed(), GetParam().atMost);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

INSTANTIATE_TEST_SUITE_P(Started, Form1CloseTest,
                         testing::Values(CloseCase{"Now", std::chrono::milliseconds(0), 1500, 3500},
                                         CloseCase{"TwoSecondsAgo", std::chrono::milliseconds(2000),
                                                   0, 1200},
                                         CloseCase{"LongerAgoThanTheInterval",
                                                   std::chrono::milliseconds(3000), 0, 1000}),
                         test::CaseName{});

// Label1 shows the file name as its characters, whatever markup it seems to hold.
TEST_F(Form1Test, DrawsAFileNameWithMarkupAsItsBytes) {
    for (const std::string name : {"<b>x", "a&lt;b", "<font color=red>y"}) {
        WriteSettings("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/" + name + "\n");
        test::ErrorPresenterSpy errors;
        const auto form = MakeForm();
        ASSERT_TRUE(errors.shown.empty()) << name;
        const QLabel& label = *form->Components().Label1;
        EXPECT_EQ(label.text(),
                  QString::fromStdString(name) + QStringLiteral("を起動してみました。"));
        EXPECT_EQ(label.textFormat(), Qt::PlainText) << name;
        form->Timer1->stop();
    }
}

struct LocaleCase {
    const char* name;
    test::JapaneseLocale locale;
    // Printed bytes would hold addresses, and ctest could not match the test.
    friend void PrintTo(const LocaleCase& c, std::ostream* os) { *os << c.name; }
};

class Form1LocaleTest : public Form1Test, public testing::WithParamInterface<LocaleCase> {};

// Paths come in the locale's codeset and the program's texts are joined to
// them: the whole line must read right under each Japanese codeset. The value
// built for the locale decides alone: the process locale stays as it was.
TEST_P(Form1LocaleTest, ShowsTheMessageLineAndTheErrorsInTheLocaleCodeset) {
    const test::GeneratedLocales installed;
    UseLocale(GetParam().locale.name);
    ASSERT_EQ(rules_.Charset(), GetParam().locale.codeset);
    const std::string program = HostFromUtf8("表示ﾃｽﾄ", rules_); // 表 ends in "\\" in Shift-JIS
    WriteSettings("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/" + HostFromUtf8("ツール", rules_) +
                  "/" + program + "\n");
    {
        test::ErrorPresenterSpy errors;
        const auto form = MakeForm();
        ASSERT_TRUE(errors.shown.empty());
        EXPECT_EQ(form->Components().Label1->text(), QStringLiteral("表示ﾃｽﾄを起動してみました。"));
        form->Timer1->stop();

        WindowOwner<TForm2> dialog(
            Form2Services{test::RealSettings(settingsPath_, rules_), rules_, *collator_, dialogs_});
        ASSERT_EQ(dialog->Components().ListBox1->count(), 1);
        EXPECT_EQ(dialog->Components().ListBox1->item(0)->text(), QStringLiteral("表示ﾃｽﾄ"));
    }
    {
        WriteSettings("[ItemCount]\nCount=-1\n");
        test::ErrorPresenterSpy errors;
        const auto form = MakeForm();
        ASSERT_EQ(errors.shown.size(), 1U);
        EXPECT_EQ(errors.shown[0].text, QStringLiteral("ﾘｽﾄのｲﾝﾃﾞｯｸｽが範囲を超えています (0)"));
        form->Timer1->stop();
    }
    {
        // A first run whose list cannot be stored: the folder is missing.
        settingsPath_ = dir_ / (HostFromUtf8("無い", rules_) + "/zolt.INI");
        test::ErrorPresenterSpy errors;
        const auto form = MakeForm();
        ASSERT_EQ(errors.shown.size(), 1U);
        EXPECT_EQ(errors.shown[0].text, QString::fromStdString(dir_.path().string()) +
                                            QStringLiteral("/無い/zolt.INI に書き込めません."));
        form->Timer1->stop();
    }
}

INSTANTIATE_TEST_SUITE_P(Japanese, Form1LocaleTest,
                         testing::Values(LocaleCase{"Utf8", test::kUtf8},
                                         LocaleCase{"ShiftJis", test::kShiftJis},
                                         LocaleCase{"EucJp", test::kEucJp}),
                         test::CaseName{});

TEST_F(Form1Test, AWindowShownAfterALongErrorBoxStillClosesByItsTimer) {
    WriteSettings("[ItemCount]\nCount=-1\n");
    // The user reads the box longer than the timer's interval.
    test::ErrorPresenterSpy errors([] { QTest::qWait(3000); });
    const auto form = MakeForm();
    ASSERT_EQ(errors.shown.size(), 1u);
    form->show();
    EXPECT_TRUE(form->isVisible());
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form->isVisible(); }, 6000));
    EXPECT_LE(clock.elapsed(), 3500);
}

// After a first tick that came at once (the start-up work took longer than
// the interval), the next comes 2.5 s later, not at once again: a window
// shown after a 1 s error box stays the rest of those 2.5 s.
TEST_F(Form1Test, TicksAfterTheFirstComeEveryTwoAndAHalfSeconds) {
    WriteSettings("[ItemCount]\nCount=-1\n");
    test::ErrorPresenterSpy errors([] { QTest::qWait(1000); });
    const auto form = MakeForm(std::chrono::steady_clock::now() - std::chrono::seconds(3));
    ASSERT_EQ(errors.shown.size(), 1u);
    form->show();
    EXPECT_TRUE(form->isVisible());
    QElapsedTimer shown;
    shown.start();
    ASSERT_TRUE(QTest::qWaitFor([&form] { return !form->isVisible(); }, 6000));
    EXPECT_GE(shown.elapsed(), 800);
    EXPECT_LE(shown.elapsed(), 2300);
}

} // namespace
} // namespace zolt

namespace zolt {
namespace {

TEST_F(Form1Test, APanelClickStopsTheTimerRunsTheDialogModallyThenClosesTheWindow) {
    const std::string settings = "[ItemCount]\nCount=1\n[Item]\nFile0=/opt/tools/marker\n";
    WriteSettings(settings);
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QPointer<TForm2> dialog;
    bool timerActive = true;
    bool mainVisible = false;
    QStringList rows;
    QTimer::singleShot(0, [&] {
        dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            return;
        }
        timerActive = form->Timer1->isActive();
        mainVisible = form->isVisible();
        for (int i = 0; i < dialog->Components().ListBox1->count(); ++i) {
            rows << dialog->Components().ListBox1->item(i)->text();
        }
        dialog->Components().Button4->click();
    });
    QTest::mouseClick(form->Components().Panel1, Qt::LeftButton, {}, QPoint(10, 10));

    ASSERT_TRUE(mainVisible) << "no modal properties dialog ran";
    EXPECT_FALSE(timerActive);
    EXPECT_EQ(rows, QStringList{"marker"});
    EXPECT_TRUE(dialog.isNull()) << "the dialog was not disposed of";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(launcher_.started.size(), 1U); // nothing more is started
    EXPECT_EQ(test::ReadBytes(settingsPath_), settings);
    EXPECT_TRUE(errors.shown.empty());
}

// A screen reader's press on the panel clicks it once the call has returned:
// the dialog it opens runs a loop of its own, which would hold the reader's
// call until the dialog closed.
TEST_F(Form1Test, APressOnThePanelOpensTheDialogAfterThePressReturns) {
    WriteSettings("[ItemCount]\nCount=1\n[Item]\nFile0=/opt/tools/marker\n");
    test::ErrorPresenterSpy errors;
    const auto form = MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form.get());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Notification);
    EXPECT_EQ(window->text(QAccessible::Name), QStringLiteral("markerを起動してみました。"));
    QAccessibleInterface* panel = QAccessible::queryAccessibleInterface(form->Components().Panel1);
    ASSERT_NE(panel, nullptr);
    QAccessibleActionInterface* actions = panel->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});

    // Cancels the dialog as soon as it runs.
    bool dialogRan = false;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<TForm2*>(QApplication::activeModalWidget())) {
            dialogRan = true;
            dialog->Components().Button4->click();
        }
    });
    cancel.start(10);
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(form->isVisible()) << "the press ran the dialog before it returned";
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !form->isVisible(); }, 5000));
    EXPECT_TRUE(dialogRan);
    EXPECT_TRUE(errors.shown.empty());
}

} // namespace
} // namespace zolt
