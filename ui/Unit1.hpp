#pragma once

#include "launchlist/Startup.hpp"
#include "ui/Unit2.hpp"
#include "ui/framework/Placement.hpp"

#include <QTimer>
#include <QWidget>
#include <memory>

class Ui_TForm1;

namespace zolt {

// The message window: names the program that was just started and closes
// itself 2.5 s after it was built, which ends the program.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the components, arms Timer1, then runs the creation step
    // (guarded: an error shows the error box and the window is built anyway).
    // collator and dialogs serve the properties dialog and must outlive the
    // window.
    TForm1(StartupServices services, const EntryCollator& collator, StandardDialogs& dialogs,
           QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The first showing runs FormShow, then centres the window on the screen,
    // so the window becomes visible only after the start call has returned.
    void setVisible(bool visible) override;

    // The start-up state: ListSize, ChosenIndex, ChosenEntry, CommandLine.
    [[nodiscard]] const Startup& State() const { return startup_; }

    // The components of the layout (Panel1, Label1 ...), owned by the window.
    [[nodiscard]] const Ui_TForm1& Components() const { return *ui_; }

    // Closes the window; owned by it. Not in the layout, as it is no widget.
    QTimer* const Timer1 = new QTimer(this);

public Q_SLOTS:
    void Timer1Timer();
    void Panel1Click();

private:
    void FormCreate();
    void FormShow();

    std::unique_ptr<Ui_TForm1> ui_;
    Form2Services form2Services_;
    Startup startup_;
    FirstShowing firstShowing_;
};

} // namespace zolt
