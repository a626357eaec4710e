#pragma once

#include "platform/PathWalk.hpp"
#include "ui/framework/StandardDialogs.hpp"

#include <memory>

class QFileDialog;

namespace zolt {

// The standard dialogs as Qt draws them (its own widgets, not the desktop's
// portal, so every platform shows the same filter).
class QtStandardDialogs final : public StandardDialogs {
public:
    // The open dialog shows only what a walk finds executable; the walker
    // must outlive the dialogs.
    explicit QtStandardDialogs(const Walker& walker) : walker_(walker) {}

    [[nodiscard]] std::optional<QString> OpenExecutable(QWidget* parent, const QString& title,
                                                        const QString& filterName,
                                                        const QString& startFile) override;
    void Information(QWidget* owner, const QString& caption, const QString& text) override;

    // The open dialog OpenExecutable runs, set up but not yet shown.
    [[nodiscard]] static std::unique_ptr<QFileDialog>
    MakeOpenDialog(const Walker& walker, QWidget* parent, const QString& title,
                   const QString& filterName, const QString& startFile);

private:
    const Walker& walker_;
};

} // namespace zolt
