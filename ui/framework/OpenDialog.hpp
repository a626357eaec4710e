#pragma once

#include <QObject>
#include <QString>

class QWidget;

namespace zolt {

class StandardDialogs;

// The open-dialog component of a window: its caption and filter, and the file
// chosen last, on which the next run starts.
class OpenDialog : public QObject {
    Q_OBJECT

public:
    // dialogs must outlive the component; owner is the window the dialog
    // belongs to (and the component's parent).
    OpenDialog(StandardDialogs& dialogs, QWidget* owner);

    QString Title;
    QString Filter; // the one filter's name as the dialog shows it
    QString FileName;

    // Runs the dialog. True when a file was chosen; FileName then holds it.
    [[nodiscard]] bool Execute();

private:
    StandardDialogs* dialogs_;
    QWidget* owner_;
};

} // namespace zolt
