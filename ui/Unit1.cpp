#include "ui/Unit1.hpp"

#include "ui/framework/ClickPanel.hpp"
#include "ui/framework/Fonts.hpp"
#include "ui/framework/Guard.hpp"
#include "ui/framework/HostText.hpp"
#include "ui/framework/StaticLabel.hpp"
#include "ui/framework/WindowOwner.hpp"
#include "ui_Unit1.h"

namespace zolt {
namespace {

constexpr int kCloseAfterMs = 2500;

} // namespace

TForm1::TForm1(StartupServices services, const EntryCollator& collator, StandardDialogs& dialogs,
               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui_TForm1>()), form2Services_{services.settings, services.rules,
                                                         collator, dialogs},
      startup_(std::move(services)) {
    // The labels inherit the window font, so it goes first.
    setFont(Fonts::FormFont());
    ui_->setupUi(this);

    // Armed before the creation step: the 2.5 s include discovery and the start.
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(kCloseAfterMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::setVisible(bool visible) {
    firstShowing_.Before(*this, visible, [this] { Guarded([this] { FormShow(); }); });
    QWidget::setVisible(visible);
}

void TForm1::FormCreate() {
    ui_->Label1->setText(FromHost(startup_.Create(), form2Services_.rules));
}

void TForm1::FormShow() {
    startup_.Show();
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
