#include "Unit2.hpp"

#include "framework/Fonts.hpp"
#include "framework/Guard.hpp"
#include "framework/ListBox.hpp"
#include "framework/OpenDialog.hpp"
#include "framework/ScreenCentre.hpp"
#include "framework/StandardDialogs.hpp"
#include "framework/StaticLabel.hpp"
#include "ui_Unit2.h"

#include <QCloseEvent>
#include <QFile>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <vector>

namespace zolt {
namespace {

// Entries are bytes in the host's 8-bit code page.
QString Shown(const std::string& bytes) {
    return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace

TForm2::TForm2(Form2Services services, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui_TForm2>()), services_(std::move(services)) {
    // The controls inherit the window font, so it goes first.
    setFont(Fonts::FormFont());
    ui_->setupUi(this);
    setFixedSize(size());
    ListBox1 = ui_->ListBox1;
    Edit1 = ui_->Edit1;
    Button1 = ui_->Button1;
    Button2 = ui_->Button2;
    Button3 = ui_->Button3;
    Button4 = ui_->Button4;
    Bevel1 = ui_->Bevel1;
    PopupMenu1 = ui_->PopupMenu1;
    A1 = ui_->A1;
    Delete1 = ui_->Delete1;
    GroupBox1 = ui_->GroupBox1;
    RadioButton1 = ui_->RadioButton1;
    RadioButton2 = ui_->RadioButton2;
    Label2 = ui_->Label2;
    Label4 = ui_->Label4;
    Label3 = ui_->Label3;

    OpenDialog1 = new OpenDialog(services_.dialogs, this);
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    ListBox1->SetPopupMenu(PopupMenu1);

    Guarded([this] { FormCreate(); });
}

TForm2::~TForm2() = default;

void TForm2::setVisible(bool visible) {
    if (visible && !shown_) {
        shown_ = true;
        CentreOnScreen(*this);
    }
    QDialog::setVisible(visible);
}

void TForm2::FormCreate() {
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
    Refresh();
}

void TForm2::ListMake() {
    Run([](ListEditor& e) { e.ListMake(); });
}

void TForm2::Refresh() {
    if (!editor_) {
        return;
    }
    const ListEditor& e = *editor_;
    RefreshRows();
    Edit1->setText(Shown(e.PathBox()));
    Button2->setEnabled(e.DeleteEnabled());
    Delete1->setEnabled(e.DeleteEnabled());
    RadioButton1->setChecked(e.Mode() == ListEditor::DisplayMode::FileName);
    RadioButton2->setChecked(e.Mode() == ListEditor::DisplayMode::FullPath);
    if (e.Closed()) {
        close();
    }
}

void TForm2::RefreshRows() {
    const ListEditor::RowChange& change = editor_->LastRowChange();
    if (change.revision == shownRevision_) {
        return;
    }
    // Changing rows from here is not the user's selection: no ListBox1Click.
    const QSignalBlocker quiet(ListBox1);
    if (change.kind == ListEditor::RowChange::Kind::Removed &&
        change.revision == shownRevision_ + 1) {
        // From the last run of removed rows to the first, so earlier indices
        // stay valid; one call per run of adjacent rows.
        QAbstractItemModel* rows = ListBox1->model();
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
            texts.push_back(Shown(row));
        }
        ListBox1->clear();
        ListBox1->addItems(texts);
    }
    shownRevision_ = change.revision;
}

void TForm2::ListBox1Click() {
    const int focused = ListBox1->currentRow();
    Run([focused](ListEditor& e) { e.RowClick(focused); });
}

void TForm2::RadioButton1Click() {
    if (RadioButton1->isChecked()) {
        Run([](ListEditor& e) { e.ShowFileNames(); });
    }
}

void TForm2::RadioButton2Click() {
    if (RadioButton2->isChecked()) {
        Run([](ListEditor& e) { e.ShowFullPaths(); });
    }
}

void TForm2::Button1Click() {
    Run([this](ListEditor& e) {
        OpenDialog1->Title = QStringLiteral("実行ファイルの追加");
        OpenDialog1->Filter = QStringLiteral("実行ファイル(*.exe)");
        std::optional<std::string> chosen;
        if (OpenDialog1->Execute()) {
            chosen = QFile::encodeName(OpenDialog1->FileName).toStdString();
        }
        if (e.Add(chosen) == ListEditor::AddOutcome::AlreadyRegistered) {
            services_.dialogs.Information(
                QStringLiteral("情報"),
                QString::fromUtf8(kAlreadyRegisteredMessage.data(),
                                  static_cast<qsizetype>(kAlreadyRegisteredMessage.size())));
        }
    });
}

void TForm2::A1Click() {
    Button1Click();
}

void TForm2::Button2Click() {
    std::vector<int> selected;
    for (const QModelIndex& index : ListBox1->selectionModel()->selectedIndexes()) {
        selected.push_back(index.row());
    }
    const int focused = ListBox1->currentRow();
    Run([&](ListEditor& e) { e.Delete(selected, focused); });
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

void TForm2::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button, so Esc has nothing to press.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace zolt
