#pragma once

#include "launchlist/edit/FileList.hpp"
#include "launchlist/store/SettingsFile.hpp"
#include "platform/EntryCollator.hpp"
#include "platform/TextRules.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// The properties dialog's model, free of any window code: the sorted FileList
// loaded from the settings file, the rows the list view shows, the path box
// and whether Delete (button and menu item) is enabled.
//
// A view binds to it like this: every handler passes the view's inputs (the
// focused row, the selected rows, the chosen file) to one operation, then
// refreshes every control from the state below. Rows() always has one text
// per entry of List(), in the same order.
//
// Following the rows cheaply: LastRowChange() says how the rows last changed.
// A view that remembers the revision it last showed rebuilds its rows from
// Rows() when the revision moved on by a Rebuilt change, or by more than one;
// when it moved on by exactly one Removed change it removes the listed rows
// (from the last to the first, so earlier indices stay valid) instead.
class ListEditor {
public:
    enum class DisplayMode { FileName, FullPath };

    struct RowChange {
        enum class Kind { Rebuilt, Removed };
        // Moves on by one with each change of the rows; 1 after Load.
        std::uint64_t revision = 0;
        Kind kind = Kind::Rebuilt;
        // For Removed: the removed rows, ascending, numbered as before.
        std::vector<std::size_t> removed;
    };

    enum class AddOutcome {
        Cancelled,          // no path chosen: nothing changed
        AlreadyRegistered,  // same bytes present: show AlreadyRegisteredMessage(); nothing changed
        Added,              // inserted in order, rows rebuilt
        DroppedAsDuplicate, // equal to an entry but for case: nothing added, rows rebuilt
    };

    // Loads, as the dialog's creation step: opens settings once (Open) and
    // reads the count and the entries from it (missing keys repeat the entry
    // before, each cut to 255 bytes; a huge count costs only the keys
    // present), keeps them sorted by collator with the first of equal
    // entries, then ListMake in file-name mode. Loading never throws: a list
    // that cannot be read or whose count is no number (Open's and ReadCount's
    // errors) loads nothing, and OK then refuses with that error, as for an
    // untrusted list. collator must outlive the editor. File-name rows use
    // rules to find the last separator.
    ListEditor(SettingsFile settings, const EntryCollator& collator, TextRules rules);

    // --- state ---
    [[nodiscard]] DisplayMode Mode() const { return mode_; }
    [[nodiscard]] const std::vector<std::string>& Rows() const { return rows_; }
    [[nodiscard]] const std::string& PathBox() const { return pathBox_; }
    [[nodiscard]] bool DeleteEnabled() const { return deleteEnabled_; }
    // After a successful OK or a Cancel: the dialog should close.
    [[nodiscard]] bool Closed() const { return closed_; }
    [[nodiscard]] const FileList& List() const { return list_; }
    [[nodiscard]] const RowChange& LastRowChange() const { return rowChange_; }

    // --- operations ---
    // Rebuilds every row from the list in the current mode, clears the path
    // box and disables Delete.
    void ListMake();
    // Switch to a mode (the radio button that is now checked), then ListMake,
    // even when the mode was already selected.
    void ShowFileNames();
    void ShowFullPaths();

    // The view's selection changed. Delete is enabled while selectedCount
    // rows are selected (more than none); when focusedRow names a row
    // (0 <= focusedRow < row count) the path box shows that entry in full.
    void RowClick(int focusedRow, std::size_t selectedCount);

    // The user chose path in the file dialog, or cancelled (nullopt). The path
    // is cut to 255 bytes. See AddOutcome for what changes. Otherwise a path
    // the settings file could not give back (SettingsFile::Storable) throws
    // Error (NotStorableMessage) and changes nothing: it would be refused on
    // OK, or read back as another path. The same-bytes check comes first.
    [[nodiscard]] AddOutcome Add(const std::optional<std::string>& chosenPath);

    // Removes exactly the selected rows and their entries, wherever the focus
    // is. The remaining rows keep their texts and order. Then Delete is
    // disabled and the path box cleared. Selected rows may come in any order;
    // duplicates and rows outside the list are ignored. With no row selected
    // nothing changes at all.
    void Delete(std::span<const int> selectedRows);

    // Writes the list, in order, to the settings file and marks the editor
    // closed. A refused write throws zolt::Error ("<path> に書き込めません")
    // and leaves the editor exactly as it was, still open; so does a settings
    // file that is no longer the one the list was loaded from (replaced,
    // removed, made meanwhile, or changed in any way, even in place): the
    // write judges the file once, against what the load judged. A write that
    // stored the list but failed after that throws its StoredWithError and
    // stays open, a next OK storing over what it stored. A list others could have written (an
    // untrusted settings file) loads as empty and is never written: OK throws UntrustedListMessage
    // the same way; so does a list whose count is no number, with MalformedCountMessage (written,
    // its Count would lose every entry the load could not show).
    void OK();
    // Marks the editor closed without writing anything.
    void Cancel();

private:
    [[nodiscard]] std::string RowText(const std::string& entry) const;
    void Remove(std::vector<std::size_t> ascendingRows);

    SettingsFile settings_;
    // The file the list was loaded from (or last written): OK writes that
    // one or nothing.
    SettingsFile::Judged judged_;
    // Why the file was not loaded and must not be written, if it was not.
    std::optional<std::string> refusal_;
    TextRules rules_;
    FileList list_;
    DisplayMode mode_ = DisplayMode::FileName;
    std::vector<std::string> rows_;
    std::string pathBox_;
    bool deleteEnabled_ = false;
    bool closed_ = false;
    RowChange rowChange_;
};

} // namespace zolt
