#pragma once

#include "launchlist/start/StartupOutcome.hpp"
#include "ui/Unit2.hpp"
#include "ui/framework/Placement.hpp"

#include <QTimer>
#include <QWidget>
#include <chrono>
#include <memory>

class Ui_TForm1;

namespace zolt {

// The message window: names the program that was just started and closes
// itself 2.5 s after the start-up work began, which ends the program.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the components, arms Timer1 for what is left of 2.5 s since
    // started (at once when nothing is), then runs the creation step with the
    // outcome of the start-up work (guarded: its error shows the error box
    // and the window is built anyway). Later ticks come every 2.5 s.
    // form2Services serve the properties dialog; what they refer to must
    // outlive the window.
    TForm1(StartupOutcome outcome, std::chrono::steady_clock::time_point started,
           Form2Services form2Services, QWidget* parent = nullptr);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // The first showing centres the window on the screen.
    void setVisible(bool visible) override;

    // The components of the layout (Panel1, Label1 ...), owned by the window.
    [[nodiscard]] const Ui_TForm1& Components() const { return *ui_; }

    // Closes the window; owned by it. Not in the layout, as it is no widget.
    QTimer* const Timer1 = new QTimer(this);

public Q_SLOTS:
    void Timer1Timer();
    void Panel1Click();

private:
    void FormCreate();

    std::unique_ptr<Ui_TForm1> ui_;
    Form2Services form2Services_;
    StartupOutcome outcome_;
    FirstShowing firstShowing_;
};

} // namespace zolt
