#include "ui/Unit1.hpp"

#include "launchlist/store/Error.hpp"
#include "ui/Captions.hpp"
#include "ui/framework/ClickPanel.hpp"
#include "ui/framework/Fonts.hpp"
#include "ui/framework/Guard.hpp"
#include "ui/framework/HostText.hpp"
#include "ui/framework/Notification.hpp"
#include "ui/framework/StaticLabel.hpp"
#include "ui/framework/WindowOwner.hpp"
#include "ui_Unit1.h"

#include <algorithm>

namespace zolt {
namespace {

constexpr std::chrono::milliseconds kCloseAfter{2500};

} // namespace

TForm1::TForm1(StartupOutcome outcome, std::chrono::steady_clock::time_point started,
               Form2Services form2Services, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui_TForm1>()), form2Services_(std::move(form2Services)),
      outcome_(std::move(outcome)) {
    // It names what was just started, which the user may be typing into.
    ShowAsNotification(*this);
    // The labels inherit the window font, so it goes first.
    setFont(Fonts::FormFont());
    ui_->setupUi(this);

    // The timer stands as if armed when the start-up work began: the 2.5 s
    // include discovery and the start, and the first tick may be due at once.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    Timer1->setInterval(
        std::clamp(kCloseAfter - elapsed, std::chrono::milliseconds(0), kCloseAfter));
    // From the first tick on, every 2.5 s, as a timer armed back then would tick.
    connect(
        Timer1, &QTimer::timeout, this, [this] { Timer1->setInterval(kCloseAfter); },
        Qt::SingleShotConnection);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    Guarded([this] { FormCreate(); });
    // A screen reader reads the window by the message it shows, and offers
    // the panel's click as a button's press.
    setAccessibleName(ui_->Label1->text());
    ui_->Panel1->setAccessibleName(captions::kOpenProperties.toString());
}

TForm1::~TForm1() = default;

void TForm1::setVisible(bool visible) {
    firstShowing_.Before(*this, visible);
    QWidget::setVisible(visible);
}

void TForm1::FormCreate() {
    if (!outcome_.message.empty()) {
        ui_->Label1->setText(FromHost(outcome_.message, form2Services_.rules));
    }
    if (outcome_.error) {
        throw Error(*outcome_.error);
    }
}

void TForm1::Timer1Timer() {
    Guarded([this] { close(); });
}

void TForm1::Panel1Click() {
    Guarded([this] {
        Timer1->stop();
        {
            WindowOwner<TForm2> Form2(form2Services_, this);
            Form2->exec();
        }
        // The edited list is drawn from at the next start, not now.
        close();
    });
}

} // namespace zolt
