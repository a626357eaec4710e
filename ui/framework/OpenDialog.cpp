/*
 * Runs the open dialog from FileName and stores the choice back there, so that successive runs
 * continue from it.
 */
#include "ui/framework/OpenDialog.hpp"

#include "ui/framework/StandardDialogs.hpp"

#include <QWidget>

namespace zolt {

OpenDialog::OpenDialog(StandardDialogs& dialogs, QWidget* owner)
    : QObject(owner), dialogs_(&dialogs), owner_(owner) {}

bool OpenDialog::Execute() {
    std::optional<QString> chosen = dialogs_->OpenExecutable(owner_, Title, Filter, FileName);
    // A cancelled run leaves FileName unchanged.
    if (!chosen) {
        return false;
    }
    FileName = std::move(*chosen);
    return true;
}

} // namespace zolt
