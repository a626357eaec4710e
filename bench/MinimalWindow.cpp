// The yardstick for start-up: the least a Qt program must do to show a
// frameless 354x93 window with one label, then quit as the message window does.
// The label reads what zolt's does over startup.sh's list, in the font zolt's
// windows ask for (its families at 12 pixels), and the window has the flags
// zolt gives its message window, so both draw the same Japanese text with the
// same face. Neither program looks a face up before its window maps: the
// first paint does. Nothing else of zolt's is here.
#include "ui/framework/Fonts.hpp"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                Qt::WindowDoesNotAcceptFocus);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setFont(zolt::Fonts::FormFont());
    window.setFixedSize(354, 93);
    QLabel label(QStringLiteral("markerを起動してみました。"), &window);
    label.setGeometry(27, 40, 301, 12);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(screen.center() - window.rect().center());
    QTimer::singleShot(2500, &window, &QWidget::close);
    window.show();
    return QApplication::exec();
}
