#include "ui/framework/QtStandardDialogs.hpp"

#include "ui/framework/ExecutableFilter.hpp"
#include "ui/framework/MessageBox.hpp"

#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>

namespace zolt {
namespace {

// Keeps the name box's text selected until the user types or clicks in it,
// so what they type replaces the name the dialog started on. The dialog
// rewrites the box as it reads the folder and selects the file in its list,
// which drops a selection made once.
class SelectedUntilEdited : public QObject {
public:
    explicit SelectedUntilEdited(QLineEdit& name) : QObject(&name), name_(&name) {
        name.selectAll();
        name.installEventFilter(this);
        connect(&name, &QLineEdit::textChanged, this, [this] {
            if (!edited_) {
                name_->selectAll();
            }
        });
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
            edited_ = true;
            break;
        case QEvent::FocusIn:
            if (!edited_) {
                name_->selectAll();
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QLineEdit* name_;
    bool edited_ = false;
};

} // namespace

std::unique_ptr<QFileDialog>
QtStandardDialogs::MakeOpenDialog(const Walker& walker, QWidget* parent, const QString& title,
                                  const QString& filterName, const QString& startFile) {
    auto dialog = std::make_unique<QFileDialog>(parent, title);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setProxyModel(new ExecutableFilter(walker, dialog.get()));
    dialog->setNameFilter(filterName);

    // The filter's name reads "(*.exe)", and the dialog would turn that into a
    // name pattern that hides every Linux program; the proxy decides instead.
    if (auto* files = dialog->findChild<QFileSystemModel*>()) {
        const auto noPatterns = [files] { files->setNameFilters({}); };
        noPatterns();
        QObject::connect(dialog.get(), &QFileDialog::filterSelected, files, noPatterns);
    }
    if (!startFile.isEmpty()) {
        dialog->selectFile(startFile);
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            new SelectedUntilEdited(*name); // owned by the name box
        }
    }
    return dialog;
}

std::optional<QString> QtStandardDialogs::OpenExecutable(QWidget* parent, const QString& title,
                                                         const QString& filterName,
                                                         const QString& startFile) {
    const auto dialog = MakeOpenDialog(walker_, parent, title, filterName, startFile);
    if (dialog->exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen.front();
}

void QtStandardDialogs::Information(QWidget* owner, const QString& caption, const QString& text) {
    ShowMessageBox(owner, QMessageBox::Information, caption, text);
}

} // namespace zolt
