#include "Unit1.hpp"

#include "framework/ClickPanel.hpp"
#include "framework/Fonts.hpp"
#include "framework/Guard.hpp"
#include "framework/ScreenCentre.hpp"
#include "framework/StaticLabel.hpp"
#include "framework/WindowOwner.hpp"
#include "ui_Unit1.h"

#include <QTimer>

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
    Panel1 = ui_->Panel1;
    Label1 = ui_->Label1;
    Label2 = ui_->Label2;
    Label3 = ui_->Label3;
    Label4 = ui_->Label4;

    // Armed before the creation step: the 2.5 s include discovery and the start.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer1->setInterval(kCloseAfterMs);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    Timer1->start();

    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() = default;

void TForm1::setVisible(bool visible) {
    if (visible && !shown_) {
        shown_ = true;
        Guarded([this] { FormShow(); });
        CentreOnScreen(*this);
    }
    QWidget::setVisible(visible);
}

void TForm1::FormCreate() {
    const std::string message = startup_.Create();
    Label1->setText(QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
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
