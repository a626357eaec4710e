#include "launchlist/edit/ListEditor.hpp"

#include "launchlist/edit/EditMessages.hpp"
#include "launchlist/store/EntryRules.hpp"
#include "launchlist/store/Error.hpp"

#include <algorithm>

namespace zolt {

ListEditor::ListEditor(SettingsFile settings, const EntryCollator& collator, TextRules rules)
    : settings_(std::move(settings)), rules_(std::move(rules)), list_(collator) {
    // Past the last key present every entry repeats it, so the runs hold every
    // entry the list could keep, in the order they are first read.
    std::vector<SettingsFile::Run> runs;
    try {
        const SettingsFile::Reading reading = settings_.Open();
        judged_ = reading.Judgement();
        runs = reading.ReadRuns(reading.ReadCount());
    } catch (const Error& e) {
        refusal_ = e.what();
    }
    std::vector<std::string> entries;
    entries.reserve(runs.size());
    for (SettingsFile::Run& run : runs) {
        entries.push_back(std::move(run.entry));
    }
    list_.AddAll(std::move(entries));
    ListMake();
}

std::string ListEditor::RowText(const std::string& entry) const {
    return mode_ == DisplayMode::FileName ? std::string(FileNamePart(entry, rules_)) : entry;
}

void ListEditor::ListMake() {
    rows_.clear();
    rows_.reserve(list_.size());
    for (const std::string& entry : list_.Entries()) {
        rows_.push_back(RowText(entry));
    }
    pathBox_.clear();
    deleteEnabled_ = false;
    rowChange_.revision += 1;
    rowChange_.kind = RowChange::Kind::Rebuilt;
    rowChange_.removed.clear();
}

void ListEditor::ShowFileNames() {
    mode_ = DisplayMode::FileName;
    ListMake();
}

void ListEditor::ShowFullPaths() {
    mode_ = DisplayMode::FullPath;
    ListMake();
}

void ListEditor::RowClick(int focusedRow, std::size_t selectedCount) {
    deleteEnabled_ = selectedCount > 0;
    if (focusedRow >= 0 && static_cast<std::size_t>(focusedRow) < list_.size()) {
        pathBox_ = list_[static_cast<std::size_t>(focusedRow)];
    }
}

ListEditor::AddOutcome ListEditor::Add(const std::optional<std::string>& chosenPath) {
    if (!chosenPath) {
        return AddOutcome::Cancelled;
    }
    std::string path = CutTo255(*chosenPath);
    // Same bytes first: a loaded entry that the cut left with a blank at its
    // end is already listed, not unstorable.
    const auto& entries = list_.Entries();
    if (std::find(entries.begin(), entries.end(), path) != entries.end()) {
        return AddOutcome::AlreadyRegistered;
    }
    if (!SettingsFile::Storable(path)) {
        throw Error(NotStorableMessage(path, rules_));
    }
    const FileList::Insertion insertion = list_.Add(std::move(path));
    ListMake();
    return insertion == FileList::Insertion::Added ? AddOutcome::Added
                                                   : AddOutcome::DroppedAsDuplicate;
}

void ListEditor::Delete(std::span<const int> selectedRows) {
    std::vector<std::size_t> selected;
    selected.reserve(selectedRows.size());
    for (int row : selectedRows) {
        if (row >= 0 && static_cast<std::size_t>(row) < rows_.size()) {
            selected.push_back(static_cast<std::size_t>(row));
        }
    }
    if (selected.empty()) {
        return;
    }
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    // Removing the selected rows one at a time from the top, looking at the
    // same index again after each removal, leaves exactly the unselected rows
    // in order: do that in one pass.
    Remove(std::move(selected));
}

void ListEditor::Remove(std::vector<std::size_t> ascendingRows) {
    list_.RemoveAt(ascendingRows);
    EraseAscendingIndices(rows_, ascendingRows);
    deleteEnabled_ = false;
    pathBox_.clear();
    rowChange_.revision += 1;
    rowChange_.kind = RowChange::Kind::Removed;
    rowChange_.removed = std::move(ascendingRows);
}

void ListEditor::OK() {
    if (refusal_) {
        throw Error(*refusal_);
    }
    try {
        judged_ = settings_.WriteIni(list_.Entries(), judged_);
    } catch (const SettingsFile::StoredWithError& e) {
        // Stored: another OK stores over this list, not the one loaded.
        judged_ = e.Stored();
        throw;
    }
    closed_ = true;
}

void ListEditor::Cancel() {
    closed_ = true;
}

} // namespace zolt
