#include "ui/framework/QtStandardDialogs.hpp"

#include "ui/framework/ExecutableFilter.hpp"
#include "ui/framework/MessageBox.hpp"

#include <QFileDialog>
#include <QFileSystemModel>

namespace zolt {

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
