/*
 * Drives ListEditor the way a dialog would, and checks what a view can read back: rows, entries,
 * path box, Delete state, closed flag and the last row change. Most cases write a small INI file
 * into a temporary directory, build the editor from it, perform clicks, adds or deletes, and
 * compare the result with literal values. The path box and Delete follow from RowClick, so cases
 * click a row first when they want to see that state cleared or kept. Tables of cases cover
 * display modes, adding and deleting. The later tests call OK or Cancel and compare the bytes of
 * the file, including the cases where OK must refuse.
 */
#include "launchlist/edit/ListEditor.hpp"

#include "launchlist/edit/EditMessages.hpp"
#include "launchlist/store/Error.hpp"
#include "platform/HostCodeset.hpp"
#include "platform/LocaleCollator.hpp"
#include "support/ErrorMessage.hpp"
#include "support/SettingsFixture.hpp"
#include "support/System.hpp"
#include "support/TempDir.hpp"
#include "support/TestLocales.hpp"
#include "support/TestNames.hpp"
#include "support/WatchingWalker.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace zolt {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Mode = ListEditor::DisplayMode;
using Kind = ListEditor::RowChange::Kind;

// Everything a view reads, to check that an operation left it all alone.
struct Snapshot {
    Mode mode;
    std::vector<std::string> rows;
    std::vector<std::string> entries;
    std::string pathBox;
    bool deleteEnabled;
    bool closed;
    // Taken along so that a rebuild yielding identical rows still makes two snapshots differ.
    std::uint64_t revision;
    // Memberwise, so a field added here is compared at once; Take must then fill it in the same
    // position.
    bool operator==(const Snapshot&) const = default;
};

// Holds one editor over one settings file. The members depend on their order: path is built from
// dir, collator from rules, and the editor comes last, so it is destroyed before the things it was
// built with.
class ListEditorTest : public testing::Test {
protected:
    // Overwrites the file at path and constructs a new editor in place, since construction is what
    // reads the list. A second Load in the same test destroys the former editor, so nothing
    // obtained by reference from it may be used afterwards.
    ListEditor& Load(const std::vector<std::string>& entries) {
        test::WriteBytes(path, test::IniWith(entries, test::LineEnd::CrLf));
        editor.emplace(test::RealSettings(path, rules), collator, rules);
        return *editor;
    }
    // Needs a Load first, because it dereferences the optional. The values are listed in the order
    // in which Snapshot declares its fields.
    Snapshot Take() const {
        return {editor->Mode(),
                editor->Rows(),
                editor->List().Entries(),
                editor->PathBox(),
                editor->DeleteEnabled(),
                editor->Closed(),
                editor->LastRowChange().revision};
    }

    // Messages are composed in the rules' code page 932: as the window shows them.
    [[nodiscard]] std::string Shown(const std::string& host) const {
        return Utf8FromHost(host, rules);
    }

    const TextRules rules = TextRules::Windows932();
    test::TempDir dir;
    std::string path = dir / "ZOLT.INI";
    LocaleCollator collator{"en_US.UTF-8", rules};
    // Empty until Load: the file has to be written before an editor can be built from it.
    std::optional<ListEditor> editor;
};

// Deliberately out of order. After loading, the entries run from A to E as rows 0 to 4, and the
// tests below rely on that: row 2 is C, row 3 is D.
const std::vector<std::string> kFive{"C:\\E\\E.EXE", "C:\\A\\A.EXE", "C:\\D\\D.EXE", "C:\\C\\C.EXE",
                                     "C:\\B\\B.EXE"};

// Path order and file name order disagree here: "C:\B\Z.EXE" sorts before "C:\Z\A.EXE", so the
// rows read Z.EXE, A.EXE. Showing only file names must not change the order.
TEST_F(ListEditorTest, LoadSortsShowsFileNamesAndStartsWithNothingChosen) {
    ListEditor& e = Load({"C:\\Z\\A.EXE", "C:\\B\\Z.EXE"});
    EXPECT_EQ(e.Mode(), Mode::FileName);
    EXPECT_THAT(e.Rows(), ElementsAre("Z.EXE", "A.EXE"));
    EXPECT_EQ(e.PathBox(), "");
    EXPECT_FALSE(e.DeleteEnabled());
    EXPECT_FALSE(e.Closed());
    // The load itself counts as the first row change, and later tests measure revisions relative
    // to the value they find.
    EXPECT_EQ(e.LastRowChange().revision, 1u);
    EXPECT_EQ(e.LastRowChange().kind, Kind::Rebuilt);

    // The arguments are the focused row and the number of selected rows. The focus picks the path
    // shown, the number decides whether Delete is enabled.
    e.RowClick(0, 1);
    EXPECT_EQ(e.PathBox(), "C:\\B\\Z.EXE");
    EXPECT_TRUE(e.DeleteEnabled());
}

// Runs both file orders to show that the spelling read first survives, whichever case it uses.
TEST_F(ListEditorTest, EqualButForCaseLoadsAsTheFirstRead) {
    EXPECT_THAT(Load({"C:\\A\\X.EXE", "c:\\a\\x.exe"}).List().Entries(),
                ElementsAre("C:\\A\\X.EXE"));
    EXPECT_THAT(Load({"c:\\a\\x.exe", "C:\\A\\X.EXE"}).List().Entries(),
                ElementsAre("c:\\a\\x.exe"));
}

TEST_F(ListEditorTest, LoadWithoutFileOrWithMissingKeys) {
    // A file that does not exist gives an empty list, not an error.
    EXPECT_TRUE(
        ListEditor(test::RealSettings(dir / "none.INI", rules), collator, rules).Rows().empty());
    // File1 is missing: it repeats File0, which then collapses.
    test::WriteBytes(path, "[ItemCount]\nCount=3\n[Item]\nFile0=C:\\B.EXE\nFile2=C:\\A.EXE\n");
    // The three values read are B, B and A; sorting and merging leave A, B.
    const ListEditor e(test::RealSettings(path, rules), collator, rules);
    EXPECT_THAT(e.List().Entries(), ElementsAre("C:\\A.EXE", "C:\\B.EXE"));
}

TEST_F(ListEditorTest, RowClickWithoutAValidFocusOnlyEnablesDelete) {
    ListEditor& e = Load(kFive);
    e.RowClick(2, 1);
    // One value on each side of the valid range: -1 is no row, and 5 is just past the last of the
    // five. The box keeps the path from the earlier click on row 2.
    for (int focus : {-1, 5}) {
        e.RowClick(focus, 1);
        EXPECT_TRUE(e.DeleteEnabled());
        EXPECT_EQ(e.PathBox(), "C:\\C\\C.EXE");
    }
}

// Ctrl-click on the only selected row leaves the focus on it, unselected:
// Delete has nothing to remove.
TEST_F(ListEditorTest, RowClickWithNothingSelectedDisablesDelete) {
    ListEditor& e = Load(kFive);
    e.RowClick(2, 1);
    // The focus is still valid, so the path stays in the box, while a selected number of zero
    // turns Delete off.
    e.RowClick(2, 0);
    EXPECT_FALSE(e.DeleteEnabled());
    EXPECT_EQ(e.PathBox(), "C:\\C\\C.EXE");
}

struct ModeCase {
    const char* name;
    // A pointer to the member function under test, so one test body can run either switch.
    void (ListEditor::*show)();
    Mode mode;
    std::vector<std::string> rows;

    // Names the case in test output instead of dumping its bytes.
    friend void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
};

class ListEditorModeTest : public ListEditorTest, public testing::WithParamInterface<ModeCase> {};

TEST_P(ListEditorModeTest, SwitchRebuildsRowsClearsPathBoxAndDisablesDelete) {
    const ModeCase& c = GetParam();
    // The second entry's name holds a kanji whose second byte is "\".
    ListEditor& e = Load({"C:\\Z\\A.EXE", "C:\\B\\\x95\x5C.EXE"});
    for (int round = 0; round < 2; ++round) { // the second time, nothing else changes
        // Fills the path box and enables Delete in each round, so that the switch has something to
        // clear.
        e.RowClick(1, 1);
        const auto revision = e.LastRowChange().revision;
        (e.*c.show)();
        EXPECT_EQ(e.Mode(), c.mode);
        EXPECT_EQ(e.Rows(), c.rows);
        EXPECT_EQ(e.PathBox(), "");
        EXPECT_FALSE(e.DeleteEnabled());
        // Asking for the mode already shown still counts as a rebuild: the revision moves by one
        // in the second round too.
        EXPECT_EQ(e.LastRowChange().revision, revision + 1);
        EXPECT_EQ(e.LastRowChange().kind, Kind::Rebuilt);
    }
}

// The kanji is the byte pair 95 5C, and 5C alone is a backslash. A search for the last backslash
// byte would cut inside the character and leave ".EXE"; the expected row keeps both bytes,
// "\x95\x5C.EXE".
INSTANTIATE_TEST_SUITE_P(Table, ListEditorModeTest,
                         testing::Values(ModeCase{"fileNames",
                                                  &ListEditor::ShowFileNames,
                                                  Mode::FileName,
                                                  {"\x95\x5C.EXE", "A.EXE"}},
                                         ModeCase{"fullPaths",
                                                  &ListEditor::ShowFullPaths,
                                                  Mode::FullPath,
                                                  {"C:\\B\\\x95\x5C.EXE", "C:\\Z\\A.EXE"}}),
                         test::CaseName{});

// The new path belongs between the two stored ones, so appending it would fail the row check. The
// click beforehand gives the rebuild a path and an enabled Delete to reset.
TEST_F(ListEditorTest, AddPlacesTheEntryInOrderAndRebuilds) {
    ListEditor& e = Load({"C:\\A\\X.EXE", "C:\\C\\Z.EXE"});
    e.ShowFullPaths();
    e.RowClick(0, 1);
    EXPECT_EQ(e.Add("C:\\B\\Y.EXE"), ListEditor::AddOutcome::Added);
    EXPECT_THAT(e.Rows(), ElementsAre("C:\\A\\X.EXE", "C:\\B\\Y.EXE", "C:\\C\\Z.EXE"));
    EXPECT_EQ(e.PathBox(), "");
    EXPECT_FALSE(e.DeleteEnabled());
    EXPECT_EQ(e.LastRowChange().kind, Kind::Rebuilt);
}

struct AddCase {
    const char* name;
    std::vector<std::string> stored; // the settings file's entries, in file order
    std::string chosen;
    ListEditor::AddOutcome outcome;
    std::vector<std::string> entries; // afterwards
};

// Found by GoogleTest through argument-dependent lookup, so it has to stay in the same namespace
// as AddCase.
void PrintTo(const AddCase& c, std::ostream* os) {
    *os << c.name;
}

class ListEditorAddTest : public ListEditorTest, public testing::WithParamInterface<AddCase> {};

TEST_P(ListEditorAddTest, ComparesWholePathsBytesFirst) {
    const AddCase& c = GetParam();
    ListEditor& e = Load(c.stored);
    EXPECT_EQ(e.Add(c.chosen), c.outcome);
    EXPECT_EQ(e.List().Entries(), c.entries);
}

// 255 bytes whose last one is a blank: the cut of a longer stored value.
const std::string kCutAtBlank = "C:\\" + std::string(251, 'L') + " ";

using Outcome = ListEditor::AddOutcome;
// In the last case both strings share their first 255 bytes (3 + 251 + 1) and differ only in the
// tail. Each is cut to kCutAtBlank, so they match. That result ends in a blank, which Add refuses
// for a new path, so the comparison with stored entries has to come before that refusal.
INSTANTIATE_TEST_SUITE_P(Table, ListEditorAddTest,
                         testing::Values(AddCase{"sameFileNameInAnotherFolder",
                                                 {"C:\\A\\X.EXE"},
                                                 "C:\\B\\X.EXE",
                                                 Outcome::Added,
                                                 {"C:\\A\\X.EXE", "C:\\B\\X.EXE"}},
                                         AddCase{"sameBytes",
                                                 {"C:\\A\\X.EXE"},
                                                 "C:\\A\\X.EXE",
                                                 Outcome::AlreadyRegistered,
                                                 {"C:\\A\\X.EXE"}},
                                         AddCase{"loadedEntryCutAtABlankIsAlreadyRegistered",
                                                 {kCutAtBlank + "TAIL.EXE"},
                                                 kCutAtBlank + "OTHER.EXE",
                                                 Outcome::AlreadyRegistered,
                                                 {kCutAtBlank}}),
                         test::CaseName{});

// An exact match leaves even the selection and the revision alone, in contrast to a match that
// differs in case, which rebuilds the rows.
TEST_F(ListEditorTest, AddSameBytesAsksForTheMessageAndChangesNothing) {
    ListEditor& e = Load({"C:\\A\\X.EXE", "C:\\C\\Z.EXE"});
    e.RowClick(1, 1);
    const Snapshot before = Take();
    EXPECT_EQ(e.Add("C:\\C\\Z.EXE"), ListEditor::AddOutcome::AlreadyRegistered);
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(texts::kAlreadyRegistered, "そのファイルはすでに登録されています。");
}

// The stored spelling wins and the list keeps its two entries, yet the rows are rebuilt, so the
// earlier choice of row 1 is lost.
TEST_F(ListEditorTest, AddDifferentCaseAddsNothingButRebuilds) {
    ListEditor& e = Load({"C:\\A\\X.EXE", "C:\\C\\Z.EXE"});
    e.RowClick(1, 1);
    const auto revision = e.LastRowChange().revision;
    EXPECT_EQ(e.Add("c:\\c\\z.exe"), ListEditor::AddOutcome::DroppedAsDuplicate);
    EXPECT_THAT(e.List().Entries(), ElementsAre("C:\\A\\X.EXE", "C:\\C\\Z.EXE"));
    EXPECT_THAT(e.Rows(), ElementsAre("X.EXE", "Z.EXE"));
    EXPECT_EQ(e.PathBox(), "");
    EXPECT_FALSE(e.DeleteEnabled());
    EXPECT_EQ(e.LastRowChange().revision, revision + 1);
    EXPECT_EQ(e.LastRowChange().kind, Kind::Rebuilt);
}

// The path has 303 bytes and is stored as its first 255. Adding "tail" changes only bytes beyond
// the cut, so the second call finds the same entry again.
TEST_F(ListEditorTest, AddCutsThePathTo255BytesBeforeComparing) {
    const std::string longPath = "C:\\" + std::string(300, 'L');
    ListEditor& e = Load({});
    EXPECT_EQ(e.Add(longPath), ListEditor::AddOutcome::Added);
    EXPECT_THAT(e.List().Entries(), ElementsAre(longPath.substr(0, 255)));
    EXPECT_EQ(e.Add(longPath + "tail"), ListEditor::AddOutcome::AlreadyRegistered);
}

TEST_F(ListEditorTest, CancelledAddChangesNothing) {
    ListEditor& e = Load(kFive);
    e.RowClick(3, 1);
    const Snapshot before = Take();
    // No value stands for a file choice the user cancelled.
    EXPECT_EQ(e.Add(std::nullopt), ListEditor::AddOutcome::Cancelled);
    EXPECT_EQ(Take(), before);
}

TEST_F(ListEditorTest, AddRefusesAPathTheFileCouldNotGiveBack) {
    // A line break would be refused on OK; a blank at an end would come back
    // trimmed, naming another program.
    for (const std::string path :
         {"C:\\A\\X\n.EXE", "C:\\A\\X\r.EXE", "C:\\A\\X.EXE ", "C:\\A\\X.EXE\t", " C:\\A\\X.EXE"}) {
        // Reloads for each path so the cases stay independent. The loop variable hides the
        // fixture's path here, but Load, being a member, still writes to the fixture's file.
        ListEditor& e = Load(kFive);
        e.RowClick(3, 1);
        const Snapshot before = Take();
        EXPECT_EQ(Shown(test::ErrorMessage([&] { (void)e.Add(path); })),
                  path + " は登録できません。改行か前後の空白を含むパスは保存できません");
        EXPECT_EQ(Take(), before);
    }
    ListEditor& e = Load({});
    // The explicit length of 11 keeps the NUL and the ".EXE" behind it; without it the string
    // would end after the 6 bytes of "C:\A\X".
    EXPECT_THROW((void)e.Add(std::string("C:\\A\\X\0.EXE", 11)), Error);
    EXPECT_TRUE(e.List().empty());
    // Past the 255-byte cut a line break is gone, so the path can be stored.
    const std::string longPath = "C:\\" + std::string(260, 'L') + "\n";
    // The break is byte 264, after 3 + 260 others, so this succeeds only if the cut happens before
    // the check for line breaks.
    EXPECT_EQ(e.Add(longPath), ListEditor::AddOutcome::Added);
}

struct DeleteCase {
    const char* name;
    // May be unsorted, repeat a row or name rows that do not exist; Delete has to cope with all
    // three.
    std::vector<int> selected;
    // Goes to RowClick only. Delete is given the selection and never the focus.
    int focused;
    std::vector<std::string> rowsLeft;
    // Ascending, without repeats, and numbered as the rows were before the deletion. With {1, 3},
    // removing row 1 first would make row 3 mean E instead of D, so a view that removes them
    // singly has to start from the highest.
    std::vector<std::size_t> removed;

    friend void PrintTo(const DeleteCase& c, std::ostream* os) { *os << c.name; }
};

class ListEditorDeleteTest : public ListEditorTest,
                             public testing::WithParamInterface<DeleteCase> {};

TEST_P(ListEditorDeleteTest, RemovesRowsAndEntriesWithoutRebuilding) {
    const DeleteCase& c = GetParam();
    ListEditor& e = Load(kFive);
    // With full paths shown, rows and entries hold the same strings, so rowsLeft can check both.
    e.ShowFullPaths();
    e.RowClick(c.focused, c.selected.size());
    const auto revision = e.LastRowChange().revision;
    e.Delete(c.selected);
    EXPECT_EQ(e.Rows(), c.rowsLeft);
    EXPECT_EQ(e.List().Entries(), c.rowsLeft);
    EXPECT_EQ(e.PathBox(), "");
    EXPECT_FALSE(e.DeleteEnabled());
    EXPECT_EQ(e.LastRowChange().revision, revision + 1);
    EXPECT_EQ(e.LastRowChange().kind, Kind::Removed);
    EXPECT_THAT(e.LastRowChange().removed, ElementsAreArray(c.removed));
}

// The entries of kFive in loaded order, so A is row 0 and E is row 4.
const std::string A = "C:\\A\\A.EXE", B = "C:\\B\\B.EXE", C = "C:\\C\\C.EXE", D = "C:\\D\\D.EXE",
                  E = "C:\\E\\E.EXE";

// In the last case -1 and 9 lie outside the five rows and are dropped; 1 and 3 remain, which
// removes B and D and reports {1, 3}.
INSTANTIATE_TEST_SUITE_P(
    Table, ListEditorDeleteTest,
    testing::Values(DeleteCase{"rowsOneAndThree", {3, 1}, 3, {A, C, E}, {1, 3}},
                    DeleteCase{"adjacentRows", {2, 3, 4}, 2, {A, B}, {2, 3, 4}},
                    DeleteCase{"allRows", {0, 1, 2, 3, 4}, 0, {}, {0, 1, 2, 3, 4}},
                    DeleteCase{"oneSelected", {2}, 2, {A, B, D, E}, {2}},
                    // The focus rests on a row that is not selected: only the
                    // selected rows go.
                    DeleteCase{"oneSelectedFocusElsewhere", {0}, 2, {B, C, D, E}, {0}},
                    DeleteCase{"twoSelectedFocusElsewhere", {1, 3}, 4, {A, C, E}, {1, 3}},
                    DeleteCase{"duplicateSelection", {1, 1}, 0, {A, C, D, E}, {1}},
                    DeleteCase{"outsideRowsIgnored", {-1, 1, 9, 3}, 0, {A, C, E}, {1, 3}}),
    test::CaseName{});

TEST_F(ListEditorTest, DeleteWithNoRowSelectedChangesNothing) {
    ListEditor& e = Load(kFive);
    e.RowClick(2, 0);
    const Snapshot before = Take();
    e.Delete(std::vector<int>{});
    EXPECT_EQ(Take(), before);
    // A selection made up only of rows that do not exist counts as empty: not even the revision
    // moves. Row 5 is the nearest such value after the last row.
    for (int row : {-1, 5, 100}) {
        e.Delete(std::vector<int>{row});
        EXPECT_EQ(Take(), before) << row;
    }
}

// With A and B gone, row 0 must lead to C. The rows show bare file names, so the full path in the
// box shows that row numbers still match the entries after a removal without a rebuild.
TEST_F(ListEditorTest, RowsFollowTheirEntriesAfterDelete) {
    ListEditor& e = Load(kFive);
    e.Delete(std::vector<int>{0, 1});
    e.RowClick(0, 1);
    EXPECT_EQ(e.PathBox(), C);
    EXPECT_THAT(e.Rows(), ElementsAre("C.EXE", "D.EXE", "E.EXE"));
}

// Five entries are read and the two spellings of X merge, so Count becomes 4 and File0 to File3
// are rewritten. File4 is the fifth line of the original file, left in place; it lies beyond
// Count.
TEST_F(ListEditorTest, OkWritesTheSortedListAndLeavesOlderKeys) {
    ListEditor& e =
        Load({"C:\\D\\W.EXE", "C:\\A\\X.EXE", "C:\\C\\Z.EXE", "c:\\a\\x.exe", "C:\\B\\Y.EXE"});
    e.OK();
    EXPECT_TRUE(e.Closed());
    EXPECT_EQ(test::ReadBytes(path), "[ItemCount]\r\nCount=4\r\n[Item]\r\n"
                                     "File0=C:\\A\\X.EXE\r\nFile1=C:\\B\\Y.EXE\r\n"
                                     "File2=C:\\C\\Z.EXE\r\nFile3=C:\\D\\W.EXE\r\n"
                                     "File4=C:\\B\\Y.EXE\r\n");
}

TEST_F(ListEditorTest, RefusedOkRaisesAndLeavesEverythingAsItWas) {
    ListEditor& e = Load(kFive);
    (void)e.Add("C:\\F\\F.EXE");
    e.RowClick(1, 1);
    // Taken after the add and the click, so the comparison shows that a failed OK keeps the
    // unsaved entry, the selection and the open dialog.
    const Snapshot before = Take();
    const std::string original = test::ReadBytes(path);
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Shown(test::ErrorMessage([&] { e.OK(); })), path + " に書き込めません");
    EXPECT_EQ(Take(), before);
    EXPECT_EQ(test::ReadBytes(path), original);

    // The user may try again once the file is writable.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    e.OK();
    EXPECT_TRUE(e.Closed());
    // The five loaded entries and the one added before the failed attempt.
    EXPECT_EQ(test::RealSettings(path, rules).Open().ReadCount(), 6);
}

// The dialog over a list others could have written: it shows none of it,
// OK refuses with the message that names the file and leaves the dialog
// open, Cancel closes it; the file stays as it was.
TEST_F(ListEditorTest, UntrustedListShowsNothingAndOkRefusesToWriteIt) {
    test::WriteBytes(path, test::IniWith(kFive, test::LineEnd::CrLf));
    const std::string original = test::ReadBytes(path);
    // Builds the location by hand to set its kind to Untrusted, which the fixture's Load has no
    // way to ask for.
    ListEditor e(SettingsFile(SettingsLocation{SettingsLocation::Kind::Untrusted, path, {}}, rules,
                              test::Files(), UserFacts::OfThisProcess()),
                 collator, rules);
    EXPECT_TRUE(e.List().Entries().empty());
    (void)e.Add("C:\\F\\F.EXE");
    // Compared without Shown, because the expected text is composed with the same rules and not
    // written here as UTF-8.
    EXPECT_EQ(test::ErrorMessage([&] { e.OK(); }), UntrustedListMessage(path, rules));
    EXPECT_FALSE(e.Closed());
    e.Cancel();
    EXPECT_TRUE(e.Closed());
    EXPECT_EQ(test::ReadBytes(path), original);
}

// A count that is no number: the dialog shows nothing of the list and never
// writes it, since a Count of its rows would lose the entries it could not
// read. OK says why, as the start does; Cancel closes.
TEST_F(ListEditorTest, ListWithACountThatIsNoNumberShowsNothingAndOkRefusesToWriteIt) {
    // The whole text after "=" is the value, so "; five" is not dropped as a remark and the
    // message quotes "5 ; five" in full.
    const std::string original = "[ItemCount]\r\nCount=5 ; five\r\n[Item]\r\nFile0=C:\\A.EXE\r\n";
    test::WriteBytes(path, original);
    // Construction does not throw for the bad count; the error is raised only when OK tries to
    // store.
    ListEditor e(test::RealSettings(path, rules), collator, rules);
    EXPECT_TRUE(e.Rows().empty());
    (void)e.Add("C:\\F\\F.EXE");
    EXPECT_EQ(Shown(test::ErrorMessage([&] { e.OK(); })),
              path + " の Count の値「5 ; five」は数値ではありません");
    EXPECT_FALSE(e.Closed());
    e.Cancel();
    EXPECT_TRUE(e.Closed());
    EXPECT_EQ(test::ReadBytes(path), original);
}

// Each use judges and opens the list once: the load walks its path once,
// editing walks nothing, OK walks it once more, to store.
TEST_F(ListEditorTest, TheLoadAndOkWalkTheListOnceEach) {
    test::WriteBytes(path, test::IniWith(kFive, test::LineEnd::CrLf));
    const test::WatchingWalker walker(test::Files(), path);
    // Built without RealSettings so that the counting walker can be passed in. The walker is
    // declared first and so outlives the editor.
    ListEditor e(SettingsFile(path, rules, walker, UserFacts::OfThisProcess()), collator, rules);
    EXPECT_EQ(walker.Walks(), 1) << "the load";
    (void)e.Add("C:\\F\\F.EXE");
    e.RowClick(0, 1);
    e.Delete(std::vector<int>{0});
    e.ShowFullPaths();
    // Still 1 after an add, a click, a delete and a mode switch: these work on the list in memory.
    EXPECT_EQ(walker.Walks(), 1) << "editing";
    e.OK();
    EXPECT_TRUE(e.Closed());
    EXPECT_EQ(walker.Walks(), 2) << "OK";
}

TEST_F(ListEditorTest, CancelWritesNothing) {
    ListEditor& e = Load(kFive);
    (void)e.Add("C:\\F\\F.EXE");
    const std::string original = test::ReadBytes(path);
    // The added entry exists only in the editor, so closing this way discards it.
    e.Cancel();
    EXPECT_TRUE(e.Closed());
    EXPECT_EQ(test::ReadBytes(path), original);
}

// "é" as one code point and as "e" with a combining accent name two files on
// Linux: in each UTF-8 locale a user is likely to have, the dialog keeps both
// and OK stores both, while a twin that differs in case alone still merges.
TEST(ListEditorSpellingTest, OkKeepsBothSpellingsOfACanonicallyEquivalentName) {
    const test::GeneratedLocales installed;
    const std::string composed = "/opt/caf\u00E9";
    const std::string decomposed = "/opt/cafe\u0301";
    for (const char* locale : test::kUserLocales) {
        SCOPED_TRACE(locale);
        // A fresh directory for each locale, so no pass reads a list stored by the one before.
        test::TempDir dir;
        const std::string path = dir / "zolt.INI";
        test::WriteBytes(path, test::IniWith({composed, "/opt/CAF\u00C9"}));
        // The rules and the collator come from the same locale. The fixture is not used here
        // because it fixes code page 932.
        const TextRules text = TextRules::ForLocale(locale);
        const LocaleCollator collator(locale, text);
        ListEditor e(test::RealSettings(path, text), collator, text);
        // The file holds two spellings that differ only in the case of the composed letter, and
        // they merge into the first one read.
        ASSERT_THAT(e.List().Entries(), ElementsAre(composed));

        EXPECT_EQ(e.Add(decomposed), ListEditor::AddOutcome::Added);
        // Differs from the decomposed entry just added in case alone, so it merges with that one
        // while the composed entry stays separate.
        EXPECT_EQ(e.Add("/opt/CAFE\u0301"), ListEditor::AddOutcome::DroppedAsDuplicate);
        e.OK();
        // Sorted alike by the locale, then by code point: "e" before "é".
        EXPECT_EQ(test::ReadBytes(path), test::IniWith({decomposed, composed}));
        // Loads the stored file again, since merging also happens on load and could still join the
        // two spellings there.
        EXPECT_THAT(ListEditor(test::RealSettings(path, text), collator, text).List().Entries(),
                    ElementsAre(decomposed, composed));
    }
}

} // namespace
} // namespace zolt
