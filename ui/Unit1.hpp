#pragma once

#include "Startup.hpp"
#include "Unit2.hpp"

#include <QWidget>
#include <memory>

class QTimer;
class Ui_TForm1;

namespace zolt {

class ClickPanel;
class StaticLabel;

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

    // The first showing runs FormShow, then centres the window on its screen,
    // so the window becomes visible only after the start call has returned.
    void setVisible(bool visible) override;

    // The start-up state: ListSize, ChosenIndex, ChosenEntry, CommandLine.
    [[nodiscard]] const Startup& State() const { return startup_; }

    // Components, owned by the window through Qt's parent ownership.
    QTimer* Timer1 = nullptr;
    ClickPanel* Panel1 = nullptr;
    StaticLabel* Label1 = nullptr;
    StaticLabel* Label2 = nullptr;
    StaticLabel* Label4 = nullptr;
    StaticLabel* Label3 = nullptr;

public Q_SLOTS:
    void Timer1Timer();
    void Panel1Click();

private:
    void FormCreate();
    void FormShow();

    std::unique_ptr<Ui_TForm1> ui_;
    Form2Services form2Services_;
    Startup startup_;
    bool shown_ = false;
};

} // namespace zolt
