#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace zolt {

// The platform's standard dialogs a window runs, behind one interface so
// tests can answer them instead of a user.
class StandardDialogs {
public:
    virtual ~StandardDialogs() = default;

    // The open dialog: one existing file, captioned title, with one filter
    // shown as filterName that lists the folders and the executables (regular
    // files, after following links, that the user may execute, hidden ones
    // excepted). It starts on startFile unless that is empty. Returns the
    // chosen file's path, or nullopt when the user cancelled.
    [[nodiscard]] virtual std::optional<QString> OpenExecutable(QWidget* parent,
                                                                const QString& title,
                                                                const QString& filterName,
                                                                const QString& startFile) = 0;

    // An information box over owner's window, centred on the screen:
    // caption, the information icon, text (plain) and one OK button. Returns
    // once it is dismissed.
    virtual void Information(QWidget* owner, const QString& caption, const QString& text) = 0;
};

} // namespace zolt
