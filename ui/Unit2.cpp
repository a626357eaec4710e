#include "ui/Unit2.hpp"

#include "launchlist/edit/EditMessages.hpp"
#include "ui/Captions.hpp"
#include "ui/framework/Fonts.hpp"
#include "ui/framework/Guard.hpp"
#include "ui/framework/HostText.hpp"
#include "ui/framework/ListBox.hpp"
#include "ui/framework/OpenDialog.hpp"
#include "ui/framework/StandardDialogs.hpp"
#include "ui/framework/StaticLabel.hpp"
#include "ui_Unit2.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <vector>

namespace zolt {

// Members are initialised in the order the header declares them, so OpenDialog1 reads the services
// parameter before services_ moves from it.
TForm2::TForm2(Form2Services services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      OpenDialog1(new OpenDialog(services.dialogs, this)), ui_(std::make_unique<Ui_TForm2>()),
      services_(std::move(services)) {
    // The controls inherit the window font, so it goes first.
    setFont(Fonts::FormFont());
    ui_->setupUi(this);
    // Must follow setupUi, which gives the window the size that is frozen here.
    setFixedSize(size());
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    OpenDialog1->Title = captions::kOpenDialogTitle.toString();
    OpenDialog1->Filter = captions::kOpenDialogFilter.toString();
    ui_->ListBox1->SetPopupMenu(ui_->PopupMenu1);
    // No caption of their own names them.
    ui_->ListBox1->setAccessibleName(captions::kExecutableList.toString());
    ui_->Edit1->setAccessibleName(captions::kFullPath.toString());

    // Comes last because FormCreate ends in Refresh, which writes to the controls built above.
    Guarded([this] { FormCreate(); });
}

// Defined here, where ui_Unit2.h is included, because the unique_ptr needs the complete Ui_TForm2
// to delete it.
TForm2::~TForm2() = default;

void TForm2::setVisible(bool visible) {
    firstShowing_.Before(*this, visible);
    QDialog::setVisible(visible);
}

void TForm2::FormCreate() {
    // If loading throws, editor_ stays empty; Run and Refresh then return at once.
    editor_.emplace(services_.settings, services_.collator, services_.rules);
    Refresh();
}

void TForm2::FormClose() {
    // Whatever closes the dialog also disposes of it.
    setAttribute(Qt::WA_DeleteOnClose);
}

template <typename Operation> void TForm2::Run(Operation&& operation) {
    if (!editor_) {
        return;
    }
    Guarded([&] { operation(*editor_); });
    // Runs even when the operation failed, so the controls show whatever state the editor was left
    // in.
    Refresh();
}

void TForm2::Refresh() {
    if (!editor_) {
        return;
    }
    const ListEditor& e = *editor_;
    RefreshRows();
    ui_->Edit1->setText(FromHost(e.PathBox(), services_.rules));
    ui_->Button2->setEnabled(e.DeleteEnabled());
    ui_->Delete1->setEnabled(e.DeleteEnabled());
    ui_->RadioButton1->setChecked(e.Mode() == ListEditor::DisplayMode::FileName);
    ui_->RadioButton2->setChecked(e.Mode() == ListEditor::DisplayMode::FullPath);
    // Checked last, after the controls are up to date. The deletion that close() leads to is
    // deferred to the event loop, so the callers can still return through this object.
    if (e.Closed()) {
        close();
    }
}

// Removes single rows when the box is exactly one revision behind a removal, and otherwise refills
// it. With shownRevision_ 4, a removal at revision 5 is applied in place; at revision 6 its
// indices would refer to a list the box never showed.
void TForm2::RefreshRows() {
    const ListEditor::RowChange& change = editor_->LastRowChange();
    if (change.revision == shownRevision_) {
        return;
    }
    // Changing rows from here is not the user's selection: no ListBox1Click.
    const QSignalBlocker quiet(ui_->ListBox1);
    if (change.kind == ListEditor::RowChange::Kind::Removed &&
        change.revision == shownRevision_ + 1) {
        // From the last run of removed rows to the first, so earlier indices
        // stay valid; one call per run of adjacent rows.
        QAbstractItemModel* rows = ui_->ListBox1->model();
        // Relies on the removed indices being in ascending order. For {1, 2, 5} the calls are
        // removeRows(5, 1), then removeRows(1, 2).
        auto it = change.removed.rbegin();
        while (it != change.removed.rend()) {
            std::size_t first = *it;
            int count = 1;
            for (++it; it != change.removed.rend() && *it + 1 == first; ++it) {
                first = *it;
                ++count;
            }
            rows->removeRows(static_cast<int>(first), count);
        }
    } else {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(editor_->Rows().size()));
        for (const std::string& row : editor_->Rows()) {
            texts.push_back(FromHost(row, services_.rules));
        }
        ui_->ListBox1->clear();
        ui_->ListBox1->addItems(texts);
    }
    shownRevision_ = change.revision;
}

void TForm2::ListBox1Click() {
    // Both values are read before Run, as plain numbers for the editor. The current row is -1 when
    // there is none.
    const int focused = ui_->ListBox1->currentRow();
    const auto selected =
        static_cast<std::size_t>(ui_->ListBox1->selectionModel()->selectedIndexes().size());
    Run([focused, selected](ListEditor& e) { e.RowClick(focused, selected); });
}

void TForm2::RadioButton1Click() {
    // A call that finds the button unchecked leaves the display mode alone.
    if (ui_->RadioButton1->isChecked()) {
        Run([](ListEditor& e) { e.ShowFileNames(); });
    }
}

void TForm2::RadioButton2Click() {
    if (ui_->RadioButton2->isChecked()) {
        Run([](ListEditor& e) { e.ShowFullPaths(); });
    }
}

void TForm2::Button1Click() {
    Run([this](ListEditor& e) {
        // Stays empty when the user cancels the dialog, and Add is still called with it. The
        // dialog and the message both run inside the guarded operation, so the refresh waits until
        // they are dismissed.
        std::optional<std::string> chosen;
        if (OpenDialog1->Execute()) {
            chosen = PathBytes(OpenDialog1->FileName);
        }
        if (e.Add(chosen) == ListEditor::AddOutcome::AlreadyRegistered) {
            services_.dialogs.Information(
                this, captions::kInformation.toString(),
                FromHost(AlreadyRegisteredMessage(services_.rules), services_.rules));
        }
    });
}

void TForm2::A1Click() {
    Button1Click();
}

void TForm2::Button2Click() {
    // The rows are copied out first, in the selection model's order, which is not sorted.
    std::vector<int> selected;
    for (const QModelIndex& index : ui_->ListBox1->selectionModel()->selectedIndexes()) {
        selected.push_back(index.row());
    }
    Run([&](ListEditor& e) { e.Delete(selected); });
}

void TForm2::Delete1Click() {
    Button2Click();
}

void TForm2::Button3Click() {
    Run([](ListEditor& e) { e.OK(); });
}

void TForm2::Button4Click() {
    Run([](ListEditor& e) { e.Cancel(); });
}

void TForm2::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // It has no minimise box, yet some window managers offer one for every
    // dialog; minimised, it would hide the one way on, as the message window
    // beneath takes no input until it closes.
    if (event->type() == QEvent::WindowStateChange && windowState().testFlag(Qt::WindowMinimized)) {
        setWindowState(windowState() & ~Qt::WindowMinimized);
    }
}

void TForm2::closeEvent(QCloseEvent* event) {
    // The attribute has to be set before the event returns, as Qt tests it once the close is
    // accepted.
    FormClose();
    QDialog::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // No button has the cancel role, so Esc has nothing to press.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would reject the dialog on Esc, so the event ends here; other keys
        // go on to it.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zolt
