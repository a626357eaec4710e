/*
 * Drives the TForm2 dialog with simulated clicks, keys and window calls, and checks its rows, path
 * box, button states, settings file and disposal. A test calls Open, which writes a settings file,
 * builds the dialog on it and hands back a reference; the test then works the child widgets and
 * reads the result from them, from the model or from the file. The dialog's file and message boxes
 * go to a fake that is loaded with answers beforehand, and errors are collected by a spy, so
 * nothing waits for a user. A reference from Open lasts until the next Open or until SettleDeletes
 * has run after the dialog closed.
 */
#include "ui/Unit2.hpp"

#include "ErrorPresenterSpy.hpp"
#include "FakeDialogs.hpp"
#include "LayoutCase.hpp"
#include "platform/LocaleCollator.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestNames.hpp"
#include "ui/framework/Fonts.hpp"
#include "ui/framework/ListBox.hpp"
#include "ui/framework/OpenDialog.hpp"
#include "ui/framework/StaticLabel.hpp"
#include "ui/framework/WindowOwner.hpp"
#include "ui_Unit2.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace zolt {
namespace {

// Five entries out of order, sorted: /a/A.EXE /c/C.EXE /d/D.EXE /e/E.EXE /f/B.EXE.
const std::vector<std::string> kFive{"/e/E.EXE", "/a/A.EXE", "/d/D.EXE", "/f/B.EXE", "/c/C.EXE"};

// The dialog on a settings file of the test's own, shown off screen.
class Form2Test : public testing::Test {
protected:
    // The settings are written before the dialog is built, because its rows come from that file.
    // Calling this again within one test rewrites the file and replaces the dialog, so a reference
    // kept from before then dangles.
    TForm2& Open(const std::vector<std::string>& entries) {
        WriteSettings(test::IniWith(entries));
        // emplace destroys a dialog left from an earlier call before it constructs the new one.
        form_.emplace(
            Form2Services{test::RealSettings(path_, rules_), rules_, collator_, dialogs_});
        TForm2& form = *form_->get();
        form.show();
        // Exposure is awaited so that geometry, focus and clicks act on a window that is really
        // up. This is an EXPECT because ASSERT macros return without a value and don't compile in
        // a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
        return form;
    }
    // Keeps a copy of what was written, against which SettingsUntouched compares the file later.
    void WriteSettings(const std::string& text) {
        test::WriteBytes(path_, text);
        written_ = text;
    }
    // Compares content, not timestamps: a write of identical bytes counts as untouched. Tests that
    // look for a write, or for its absence, therefore change the list first.
    [[nodiscard]] bool SettingsUntouched() const { return test::ReadBytes(path_) == written_; }

    static QStringList Rows(const TForm2& form) {
        QStringList rows;
        for (int i = 0; i < form.Components().ListBox1->count(); ++i) {
            rows << form.Components().ListBox1->item(i)->text();
        }
        return rows;
    }
    // The row must exist, since item() gives null for one out of range. visualItemRect is in
    // viewport coordinates, so the click goes to the viewport and not to the list box itself.
    // Without modifiers a click selects that row alone; with Ctrl it toggles the row and leaves
    // the others as they are.
    static void ClickRow(TForm2& form, int row, Qt::KeyboardModifiers modifiers = {}) {
        const QRect rect =
            form.Components().ListBox1->visualItemRect(form.Components().ListBox1->item(row));
        QTest::mouseClick(form.Components().ListBox1->viewport(), Qt::LeftButton, modifiers,
                          rect.center());
    }
    // The menu's Delete and the Delete button must agree at all times, so every query of the state
    // checks that as well.
    static bool DeleteEnabled(const TForm2& form) {
        EXPECT_EQ(form.Components().Delete1->isEnabled(), form.Components().Button2->isEnabled());
        return form.Components().Button2->isEnabled();
    }
    // Runs the deletions Qt deferred, so a disposed window is gone.
    static void SettleDeletes() {
        // Qt holds DeferredDelete events back until control returns to an event loop, which a test
        // body doesn't do by itself. Naming the event type delivers them now, and the null
        // receiver means for all objects.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Members are initialised in the order declared, and path_ is built from dir_, as collator_ is
    // from rules_. Moving either pair apart the wrong way would read an object not yet
    // constructed.
    test::TempDir dir_;
    std::string path_ = dir_ / "zolt.INI";
    std::string written_;
    const TextRules rules_ = TextRules::Posix();
    LocaleCollator collator_{"en_US.UTF-8", rules_};
    test::FakeDialogs dialogs_;
    test::ErrorPresenterSpy errors_;
    // Declared last so that it is destroyed first, while the rules, the collator and the fake
    // dialogs handed to the form still exist.
    std::optional<WindowOwner<TForm2>> form_;
};

using test::ComponentCase;

// Joins the fixture to a parameter, so each component is a test of its own with a fresh dialog,
// and one misplaced control doesn't hide the others.
class Form2LayoutTest : public Form2Test, public testing::WithParamInterface<ComponentCase> {};

TEST_P(Form2LayoutTest, PlacesEachComponentAsLaidOut) {
    test::ExpectLaidOut(Open(kFive), GetParam());
}

// Rectangles are x, y, width, height within the named parent: RadioButton1 at 8, 20 in GroupBox1
// at 244, 156 lands at 252, 176 in the form. Label4, Label3 and Label2 hold the same text one
// pixel apart, white at 15, 267 and grey at 13, 265 under silver at 14, 266, which gives the
// raised lettering and depends on Label2 being painted last.
INSTANTIATE_TEST_SUITE_P(
    Components, Form2LayoutTest,
    testing::Values(
        ComponentCase{"Label4", "TForm2", {15, 267, 50, 24}, "Zolt.", 24, false, QColor(0xFFFFFF)},
        ComponentCase{"Label3", "TForm2", {13, 265, 50, 24}, "Zolt.", 24, false, QColor(0x808080)},
        ComponentCase{"Bevel1", "TForm2", {4, 6, 385, 249}, "", 12, false, {}},
        ComponentCase{"Label2", "TForm2", {14, 266, 50, 24}, "Zolt.", 24, false, QColor(0xC0C0C0)},
        ComponentCase{"ListBox1", "TForm2", {12, 16, 225, 205}, "", 12, false, {}},
        ComponentCase{"Edit1", "TForm2", {12, 228, 365, 20}, "", 12, false, {}},
        ComponentCase{"Button1", "TForm2", {248, 16, 93, 25}, "追加(&A)...", 12, false, {}},
        ComponentCase{"Button2", "TForm2", {248, 47, 93, 25}, "削除(&D)", 12, false, {}},
        ComponentCase{"Button3", "TForm2", {192, 264, 93, 25}, "OK", 12, false, {}},
        ComponentCase{"Button4", "TForm2", {296, 264, 93, 25}, "キャンセル", 12, false, {}},
        ComponentCase{"GroupBox1", "TForm2", {244, 156, 137, 65}, "リスト表示", 12, false, {}},
        ComponentCase{
            "RadioButton1", "GroupBox1", {8, 20, 125, 17}, "ファイル名のみ表示", 12, false, {}},
        ComponentCase{
            "RadioButton2", "GroupBox1", {8, 40, 109, 13}, "フルパス表示", 12, false, {}}),
    test::CaseName{});

TEST_F(Form2Test, IsAFixedDialogWithACloseBoxCentredWithItsComponentsInOrder) {
    TForm2& form = Open(kFive);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zolt のプロパティ"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form.size(), QSize(394, 299));
    EXPECT_EQ(form.minimumSize(), QSize(394, 299));
    EXPECT_EQ(form.maximumSize(), QSize(394, 299));
    const Qt::WindowFlags flags = form.windowFlags();
    // Window types share bits, so the type is masked out and compared whole; testing for the
    // Dialog bits alone would also match other types.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.font().families(), Fonts::Families());
    EXPECT_EQ(form.font().pixelSize(), 12);

    // Within the frame's margins, which are unknown before the first showing.
    const QPoint offCentre = form.geometry().center() - form.screen()->geometry().center();
    // The length is the horizontal plus the vertical offset: 2 and 2 pass, 3 and 2 don't.
    EXPECT_LE(offCentre.manhattanLength(), 4) << "not centred on the screen";

    // Creation order, which is also the painting order: later over earlier.
    QStringList order;
    for (const QObject* child : form.children()) {
        // Actions are children too but not widgets, and Qt names its own helper widgets with a qt_
        // prefix; both are left out. PopupMenu1 stays in, as a menu is a widget.
        if (child->isWidgetType() && !child->objectName().startsWith(u"qt_")) {
            order << child->objectName();
        }
    }
    EXPECT_EQ(order,
              (QStringList{"Label4", "Label3", "Bevel1", "Label2", "ListBox1", "Edit1", "Button1",
                           "Button2", "Button3", "Button4", "GroupBox1", "PopupMenu1"}));

    QStringList tabOrder;
    // The focus chain is a ring through the window's widgets, including those that Tab skips. The
    // walk starts at ListBox1, keeps the widgets that accept Tab, and ends when it comes round to
    // ListBox1 again.
    QWidget* w = form.Components().ListBox1;
    do {
        if (w->focusPolicy() & Qt::TabFocus) {
            tabOrder << w->objectName();
        }
        w = w->nextInFocusChain();
    } while (w != form.Components().ListBox1);
    EXPECT_EQ(tabOrder, (QStringList{"ListBox1", "Edit1", "Button1", "Button2", "Button3",
                                     "Button4", "RadioButton1", "RadioButton2"}));

    EXPECT_EQ(form.Components().Bevel1->frameShape(), QFrame::Box);
    EXPECT_EQ(form.Components().Bevel1->frameShadow(), QFrame::Sunken);
    // Push buttons in a QDialog are autoDefault unless told otherwise, and Enter pressed in
    // another control would then click one of them.
    for (const QPushButton* button : {form.Components().Button1, form.Components().Button2,
                                      form.Components().Button3, form.Components().Button4}) {
        EXPECT_FALSE(button->isDefault()) << button->objectName().toStdString();
        EXPECT_FALSE(button->autoDefault()) << button->objectName().toStdString();
    }
    EXPECT_TRUE(form.Components().Edit1->isReadOnly());
    EXPECT_EQ(form.Components().ListBox1->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The model does the sorting, by path. If the widget sorted its own texts, B.EXE from /f would
    // move up to second place and row i would no longer stand for entry i.
    EXPECT_FALSE(form.Components().ListBox1->isSortingEnabled());
    EXPECT_EQ(
        form.Components().ListBox1->visualItemRect(form.Components().ListBox1->item(0)).height(),
        12);
    EXPECT_EQ(form.Components().ListBox1->PopupMenu(), form.Components().PopupMenu1);
    EXPECT_EQ(form.Components().PopupMenu1->actions(),
              (QList<QAction*>{form.Components().A1, form.Components().Delete1}));
    EXPECT_EQ(form.Components().A1->text(), QStringLiteral("追加(&A)..."));
    EXPECT_EQ(form.Components().Delete1->text(), QStringLiteral("削除(&D)"));
    EXPECT_EQ(form.OpenDialog1->objectName(), QStringLiteral("OpenDialog1"));
    EXPECT_TRUE(form.Components().RadioButton1->autoExclusive());
    EXPECT_TRUE(form.Components().RadioButton2->autoExclusive());
}

TEST_F(Form2Test, OpensSortedInFileNameModeWithAnEmptyPathBoxAndDeleteDisabled) {
    // Five entries give three rows: /A/a.exe equals /a/A.EXE but for case, and the second /a/A.EXE
    // is an exact repeat. The row reads A.EXE, the spelling that came first in the file.
    TForm2& form = Open({"/e/E.EXE", "/a/A.EXE", "/A/a.exe", "/c/C.EXE", "/a/A.EXE"});
    EXPECT_EQ(Rows(form), (QStringList{"A.EXE", "C.EXE", "E.EXE"}));
    EXPECT_TRUE(form.Components().RadioButton1->isChecked());
    EXPECT_FALSE(form.Components().RadioButton2->isChecked());
    EXPECT_EQ(form.Components().Edit1->text(), QString());
    EXPECT_FALSE(DeleteEnabled(form));
    EXPECT_TRUE(errors_.shown.empty());
}

TEST_F(Form2Test, ARowClickShowsTheEntryAndEnablesDeleteByMouseOrKeyboard) {
    // The paths are picked so that path order and name order disagree: /b/Z.EXE comes before
    // /z/A.EXE, which shows that rows follow the full path even when only names are displayed.
    TForm2& form = Open({"/z/A.EXE", "/b/Z.EXE"});
    EXPECT_EQ(Rows(form), (QStringList{"Z.EXE", "A.EXE"}));
    ClickRow(form, 0);
    EXPECT_EQ(form.Components().Edit1->text(), QStringLiteral("/b/Z.EXE"));
    EXPECT_TRUE(DeleteEnabled(form));

    form.Components().ListBox1->setFocus();
    // Moves the selection from row 0 to row 1, so the path box has to follow selection changes and
    // not just mouse clicks.
    QTest::keyClick(form.Components().ListBox1, Qt::Key_Down);
    EXPECT_EQ(form.Components().Edit1->text(), QStringLiteral("/z/A.EXE"));
    EXPECT_TRUE(DeleteEnabled(form));
}

TEST_F(Form2Test, ThePopUpMenuOpensOnARightClickAndItsDeleteFollowsTheButton) {
    TForm2& form = Open(kFive);
    const QPoint onRow =
        form.Components().ListBox1->visualItemRect(form.Components().ListBox1->item(2)).center();

    // A right click opens the menu and leaves the selection alone.
    QTest::mouseClick(form.Components().ListBox1->viewport(), Qt::RightButton, {}, onRow);
    // QTest's mouse click goes straight to the widget and brings no context menu event with it, as
    // a real right click would, so that event is sent by hand.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, onRow,
                                form.Components().ListBox1->viewport()->mapToGlobal(onRow));
    QApplication::sendEvent(form.Components().ListBox1->viewport(), &menuEvent);
    // sendEvent has returned with the menu still up, so the menu must open without blocking; a
    // nested menu loop would hang the test here.
    EXPECT_TRUE(form.Components().PopupMenu1->isVisible());
    EXPECT_FALSE(form.Components().Delete1->isEnabled());
    EXPECT_TRUE(form.Components().A1->isEnabled());
    EXPECT_TRUE(form.Components().ListBox1->selectedItems().isEmpty());
    // An open popup takes the mouse input, so it is closed before the next row click.
    form.Components().PopupMenu1->close();

    ClickRow(form, 2);
    EXPECT_TRUE(form.Components().Delete1->isEnabled());
    // trigger() does nothing on a disabled action, hence the check just before. Row 2 is D.EXE,
    // the one missing from the rows below.
    form.Components().Delete1->trigger();
    EXPECT_EQ(Rows(form), (QStringList{"A.EXE", "C.EXE", "E.EXE", "B.EXE"}));
    EXPECT_FALSE(DeleteEnabled(form));
    EXPECT_EQ(form.Components().Edit1->text(), QString());

    // The menu's Add is the button's Add.
    dialogs_.answers = {QStringLiteral("/g/G.EXE")};
    form.Components().A1->trigger();
    ASSERT_EQ(dialogs_.opened.size(), 1U);
    EXPECT_EQ(Rows(form), (QStringList{"A.EXE", "C.EXE", "E.EXE", "B.EXE", "G.EXE"}));
}

TEST_F(Form2Test, AddAsksForOneExecutableAndStartsTheNextAddOnTheFileChosenLast) {
    TForm2& form = Open({"/c/C.EXE"});
    ClickRow(form, 0);
    // Answers are used up in order, one per file dialog: the first Add gets a path, the second
    // gets nullopt, which stands for Cancel.
    dialogs_.answers = {QStringLiteral("/b/B.EXE"), std::nullopt};
    form.Components().Button1->click();
    ASSERT_EQ(dialogs_.opened.size(), 1U);
    EXPECT_EQ(dialogs_.opened[0].parent, &form);
    EXPECT_EQ(dialogs_.opened[0].title, QStringLiteral("実行ファイルの追加"));
    EXPECT_EQ(dialogs_.opened[0].filterName, QStringLiteral("実行ファイル(*.exe)"));
    // Row 0 is selected, yet the first Add starts on no file: the start comes from the last file
    // chosen, not from the selection.
    EXPECT_EQ(dialogs_.opened[0].startFile, QString());
    // /b/B.EXE sorts ahead of /c/C.EXE. The rows are rebuilt after the add, which drops the
    // selection and with it the path box text and Delete.
    EXPECT_EQ(Rows(form), (QStringList{"B.EXE", "C.EXE"}));
    EXPECT_EQ(form.Components().Edit1->text(), QString());
    EXPECT_FALSE(DeleteEnabled(form));

    // Cancelled: the dialog started on the file chosen before; nothing changes.
    ClickRow(form, 1);
    form.Components().Button1->click();
    ASSERT_EQ(dialogs_.opened.size(), 2U);
    EXPECT_EQ(dialogs_.opened[1].startFile, QStringLiteral("/b/B.EXE"));
    EXPECT_EQ(Rows(form), (QStringList{"B.EXE", "C.EXE"}));
    EXPECT_EQ(form.Components().Edit1->text(), QStringLiteral("/c/C.EXE"));
    EXPECT_TRUE(DeleteEnabled(form));
    EXPECT_TRUE(dialogs_.messages.empty());
}

TEST_F(Form2Test, AddingAListedPathShowsTheMessageOrSilentlyRebuildsForACaseTwin) {
    TForm2& form = Open({"/a/X.EXE", "/c/Z.EXE"});
    ClickRow(form, 1);
    QStringList rowsWhileShown;
    // Runs while the message is up and captures the rows at that moment, so a list changed before
    // the user has answered would be noticed.
    dialogs_.whileInformationShown = [&] { rowsWhileShown = Rows(form); };

    // An exact repeat raises the message and leaves rows, selection and path box alone.
    dialogs_.answers = {QStringLiteral("/c/Z.EXE")};
    form.Components().Button1->click();
    ASSERT_EQ(dialogs_.messages.size(), 1U);
    EXPECT_EQ(dialogs_.messages[0].caption, QStringLiteral("情報"));
    EXPECT_EQ(dialogs_.messages[0].owner, &form); // above the dialog, not behind it
    EXPECT_EQ(dialogs_.messages[0].text, QStringLiteral("そのファイルはすでに登録されています。"));
    EXPECT_EQ(rowsWhileShown, (QStringList{"X.EXE", "Z.EXE"}));
    EXPECT_EQ(Rows(form), (QStringList{"X.EXE", "Z.EXE"}));
    EXPECT_EQ(form.Components().Edit1->text(), QStringLiteral("/c/Z.EXE"));
    EXPECT_TRUE(DeleteEnabled(form));
    EXPECT_EQ(form.Components().ListBox1->currentRow(), 1);

    // Differs from /c/Z.EXE in case only. No second message appears and the listed spelling stays,
    // but the rows are rebuilt, so the selection and the path box are cleared.
    dialogs_.answers = {QStringLiteral("/C/z.exe")};
    form.Components().Button1->click();
    EXPECT_EQ(dialogs_.messages.size(), 1U);
    EXPECT_EQ(Rows(form), (QStringList{"X.EXE", "Z.EXE"}));
    EXPECT_EQ(form.Components().Edit1->text(), QString());
    EXPECT_FALSE(DeleteEnabled(form));
    EXPECT_TRUE(form.Components().ListBox1->selectedItems().isEmpty());
}

TEST_F(Form2Test, AddStoresTheHostBytesOfTheChosenPath) {
    TForm2& form = Open({});
    const QString chosen = QStringLiteral("/ツール/ゲーム.EXE");
    dialogs_.answers = {chosen};
    form.Components().Button1->click();
    ASSERT_EQ(form.Model().List().size(), 1U);
    // The model holds paths as the bytes the file system uses, while the rows show decoded text.
    // The comparison therefore encodes the chosen path instead of decoding the entry.
    EXPECT_EQ(form.Model().List()[0], QFile::encodeName(chosen).toStdString());
    EXPECT_EQ(Rows(form), QStringList{"ゲーム.EXE"});
}

TEST_F(Form2Test, AddRefusesAPathWithALineBreakWithAnErrorAndAddsNothing) {
    TForm2& form = Open({"/a/A.EXE"});
    // The settings file holds one entry per line, so a path with a line break would be cut in two
    // when read back.
    dialogs_.answers = {QStringLiteral("/a/B\nC.EXE")};
    form.Components().Button1->click();
    ASSERT_EQ(errors_.shown.size(), 1U);
    EXPECT_EQ(errors_.shown[0].caption, QStringLiteral(ZOLT_TITLE));
    EXPECT_EQ(errors_.shown[0].text,
              QStringLiteral(
                  "/a/B\nC.EXE は登録できません。改行か前後の空白を含むパスは保存できません."));
    EXPECT_EQ(Rows(form), QStringList{"A.EXE"});
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Form2Test, DeleteRemovesExactlyTheSelectedRows) {
    struct Case {
        const char* name;
        std::vector<int> clicks; // the first plain, the rest with Ctrl
        QStringList rowsLeft;
    };
    const QStringList all{"A.EXE", "C.EXE", "D.EXE", "E.EXE", "B.EXE"};
    // Rows 1 and 3 show why indexes need care: with C.EXE gone from row 1, E.EXE moves from row 3
    // to row 2, and a second removal at row 3 would take B.EXE instead.
    for (const Case& c :
         {Case{"one", {3}, {"A.EXE", "C.EXE", "D.EXE", "B.EXE"}},
          Case{"rows 1 and 3", {1, 3}, {"A.EXE", "D.EXE", "B.EXE"}},
          Case{"rows 0, 2, 4", {0, 2, 4}, {"C.EXE", "E.EXE"}},
          // Row 2 selected and unselected again keeps the focus: row 0 goes.
          Case{"row 0, focus on unselected row 2", {0, 2, 2}, {"C.EXE", "D.EXE", "E.EXE", "B.EXE"}},
          Case{"none selected", {0, 0}, all}}) {
        SCOPED_TRACE(c.name);
        TForm2& form = Open(kFive);
        for (std::size_t i = 0; i < c.clicks.size(); ++i) {
            // Ctrl toggles, so clicks 0, 2, 2 leave row 0 selected with the focus on row 2, and
            // clicks 0, 0 leave nothing selected.
            ClickRow(form, c.clicks[i], i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        }
        // Enabled exactly while some row is selected.
        const bool removes = c.rowsLeft != all;
        EXPECT_EQ(DeleteEnabled(form), removes);
        form.Components().Button2->click();
        form.Components().Delete1->trigger(); // disabled by now, or from the start
        EXPECT_EQ(Rows(form), c.rowsLeft);
        QStringList entries;
        for (const std::string& entry : form.Model().List().Entries()) {
            // Takes the part after the last slash, so /e/E.EXE becomes E.EXE and compares with a
            // row in file name mode.
            entries << QString::fromStdString(entry).section(u'/', -1);
        }
        EXPECT_EQ(entries, c.rowsLeft); // row i still stands for entry i
        EXPECT_FALSE(DeleteEnabled(form));
        // A Delete clears the path box; with nothing to delete it stays.
        EXPECT_EQ(form.Components().Edit1->text().isEmpty(), removes);
    }
}

TEST_F(Form2Test, TheModeButtonsSwitchTheRowsAndResetThePathBoxAndDelete) {
    TForm2& form = Open({"/z/A.EXE", "/b/Z.EXE"});
    ClickRow(form, 0);
    QTest::mouseClick(form.Components().RadioButton2, Qt::LeftButton);
    EXPECT_TRUE(form.Components().RadioButton2->isChecked());
    EXPECT_FALSE(form.Components().RadioButton1->isChecked());
    // The mode changes the text of the rows, not their order: /b/Z.EXE stays first in both.
    EXPECT_EQ(Rows(form), (QStringList{"/b/Z.EXE", "/z/A.EXE"}));
    EXPECT_EQ(form.Components().Edit1->text(), QString());
    EXPECT_FALSE(DeleteEnabled(form));

    // Clicking the mode already chosen rebuilds all the same.
    ClickRow(form, 1);
    QTest::mouseClick(form.Components().RadioButton2, Qt::LeftButton);
    EXPECT_EQ(form.Components().Edit1->text(), QString());
    EXPECT_FALSE(DeleteEnabled(form));

    QTest::mouseClick(form.Components().RadioButton1, Qt::LeftButton);
    EXPECT_TRUE(form.Components().RadioButton1->isChecked());
    EXPECT_EQ(Rows(form), (QStringList{"Z.EXE", "A.EXE"}));
}

// Each mode button takes a click anywhere in its box, out to its far end,
// and a screen reader is told that box.
TEST_F(Form2Test, EachModeButtonReactsOverItsWholeBox) {
    TForm2& form = Open({"/z/A.EXE", "/b/Z.EXE"});
    // RadioButton1 is checked at the start, so RadioButton2 is clicked first; in this order both
    // clicks have to change the mode to pass.
    for (QRadioButton* radio : {form.Components().RadioButton2, form.Components().RadioButton1}) {
        SCOPED_TRACE(radio->objectName().toStdString());
        // The last pixel column, x = 108 for RadioButton2 and 124 for RadioButton1. A stock
        // QRadioButton reacts only over its indicator and text, which may end well before that.
        const QPoint farEnd(radio->width() - 1, radio->height() / 2);
        QTest::mouseClick(radio, Qt::LeftButton, {}, farEnd);
        EXPECT_TRUE(radio->isChecked());
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(radio);
        ASSERT_NE(reader, nullptr);
        // Accessible rectangles are in screen coordinates, so the button's corner is mapped to the
        // screen first.
        EXPECT_EQ(reader->rect(), QRect(radio->mapToGlobal(QPoint(0, 0)), radio->size()));
    }
    EXPECT_EQ(form.Components().RadioButton1->size(), QSize(125, 17));
    EXPECT_EQ(form.Components().RadioButton2->size(), QSize(109, 13));
    EXPECT_EQ(Rows(form), (QStringList{"Z.EXE", "A.EXE"}));
}

TEST_F(Form2Test, RefusesToBeMinimised) {
    TForm2& form = Open(kFive);
    // The state is set directly because a window can be minimised from outside even when it has no
    // minimise button.
    form.setWindowState(Qt::WindowMinimized);
    EXPECT_FALSE(form.windowState().testFlag(Qt::WindowMinimized));
    EXPECT_TRUE(form.isVisible());
}

TEST_F(Form2Test, OKWritesTheSortedListThenClosesAndDisposesOfTheDialog) {
    TForm2& form = Open({"/e/E.EXE", "/a/A.EXE", "/A/a.exe", "/c/C.EXE", "/d/D.EXE"});
    ClickRow(form, 2); // D.EXE
    form.Components().Button2->click();
    dialogs_.answers = {QStringLiteral("/b/B.EXE")};
    form.Components().Button1->click();
    form.Components().Button3->click();
    EXPECT_TRUE(errors_.shown.empty());
    // Loading drops the case twin and leaves four entries; deleting D.EXE and adding B.EXE makes
    // four again. File0 to File3 are rewritten in sorted order, while File4 is the old fifth
    // entry, still there because saving doesn't remove keys past the new count.
    EXPECT_EQ(test::ReadBytes(path_), "[ItemCount]\nCount=4\n[Item]\nFile0=/a/A.EXE\n"
                                      "File1=/b/B.EXE\nFile2=/c/C.EXE\nFile3=/e/E.EXE\n"
                                      "File4=/d/D.EXE\n");
    EXPECT_FALSE(form.isVisible());
    // Closing only schedules the deletion. Once it has run, the owner's pointer reads null and
    // form must not be touched again.
    SettleDeletes();
    EXPECT_EQ(form_->get(), nullptr) << "not disposed of";
}

TEST_F(Form2Test, CancelAndTheCloseBoxWriteNothingAndDisposeOfTheDialog) {
    for (const char* how : {"Cancel", "close box"}) {
        SCOPED_TRACE(how);
        TForm2& form = Open(kFive);
        ClickRow(form, 0);
        // Makes the list differ from the file, so that a write on the way out would show.
        form.Components().Button2->click();
        if (std::string(how) == "Cancel") {
            form.Components().Button4->click();
        } else {
            form.close();
        }
        EXPECT_FALSE(form.isVisible());
        EXPECT_TRUE(SettingsUntouched());
        SettleDeletes();
        EXPECT_EQ(form_->get(), nullptr) << "not disposed of";
    }
}

TEST_F(Form2Test, ARefusedWriteShowsTheErrorAndKeepsTheDialogAndItsList) {
    TForm2& form = Open(kFive);
    ClickRow(form, 0);
    form.Components().Button2->click();
    // The read-only mode makes the write fail for an ordinary user; root is not held back by it.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    form.Components().Button3->click();
    ASSERT_EQ(errors_.shown.size(), 1U);
    EXPECT_EQ(errors_.shown[0].caption, QStringLiteral(ZOLT_TITLE));
    EXPECT_EQ(errors_.shown[0].text, QString::fromStdString(path_ + " に書き込めません."));
    EXPECT_TRUE(form.isVisible());
    // The failed save leaves the deletion in the dialog and all five entries in the file, so the
    // user can try again without redoing the edit.
    EXPECT_EQ(Rows(form), (QStringList{"C.EXE", "D.EXE", "E.EXE", "B.EXE"}));
    EXPECT_TRUE(SettingsUntouched());

    // Writable again, OK goes through.
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
    form.Components().Button3->click();
    EXPECT_FALSE(form.isVisible());
    EXPECT_NE(test::ReadBytes(path_).find("Count=4\n"), std::string::npos);
}

TEST_F(Form2Test, EnterAndEscPressNothingFromTheListThePathBoxOrTheModeButtons) {
    TForm2& form = Open(kFive);
    // The element type is spelled out because the controls are pointers to different classes, from
    // which no common type would be deduced.
    for (QWidget* focus : std::initializer_list<QWidget*>{
             form.Components().ListBox1, form.Components().Edit1, form.Components().RadioButton1,
             form.Components().RadioButton2}) {
        focus->setFocus();
        // A plain QDialog closes on Escape and clicks its default button on Return or on the
        // keypad's Enter; here none of the three may do anything.
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(focus, key);
        }
        EXPECT_TRUE(form.isVisible()) << focus->objectName().toStdString();
    }
    EXPECT_TRUE(dialogs_.opened.empty());
    EXPECT_TRUE(SettingsUntouched());
    EXPECT_EQ(Rows(form), (QStringList{"A.EXE", "C.EXE", "D.EXE", "E.EXE", "B.EXE"}));
    EXPECT_TRUE(form.Components().RadioButton1->isChecked());
}

// Enter presses the button that has the focus, and only that one; Esc
// presses none.
TEST_F(Form2Test, EnterPressesTheFocusedButton) {
    struct Case {
        const char* button;
        const char* key;
        bool closes;
        bool writes;
        bool opensFileDialog;
    };
    // Return on Button1 opens the file dialog, on Button3 saves and closes, on Button4 closes
    // without saving. Escape leaves the window open even with the Cancel button focused.
    for (const Case& c :
         {Case{"Button1", "Return", false, false, true},
          Case{"Button3", "Return", true, true, false}, Case{"Button3", "Enter", true, true, false},
          Case{"Button4", "Return", true, false, false},
          Case{"Button4", "Escape", false, false, false},
          Case{"Button3", "Escape", false, false, false}}) {
        SCOPED_TRACE(std::string(c.button) + " " + c.key);
        // The fake outlives the dialog of each case, so its record is emptied or the count checked
        // below would include earlier cases.
        dialogs_.opened.clear();
        TForm2& form = Open(kFive);
        ClickRow(form, 0);
        form.Components().Button2->click(); // the list now differs from the file
        auto* button = form.findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        button->setFocus();
        const std::string key = c.key;
        if (key == "Enter") {
            // Qt marks the Enter key of the numeric keypad with KeypadModifier, so the simulated
            // press carries it too.
            QTest::keyClick(button, Qt::Key_Enter, Qt::KeypadModifier);
        } else {
            QTest::keyClick(button, key == "Return" ? Qt::Key_Return : Qt::Key_Escape);
        }
        EXPECT_EQ(!form.isVisible(), c.closes);
        EXPECT_EQ(!SettingsUntouched(), c.writes);
        EXPECT_EQ(dialogs_.opened.size(), c.opensFileDialog ? 1U : 0U);
        // Cases that leave the dialog open cancel it here, so that it is closed and deleted before
        // the next case rewrites the settings file.
        if (form.isVisible()) {
            form.Components().Button4->click();
        }
        SettleDeletes();
    }
}

} // namespace
} // namespace zolt
