// The yardstick for start-up: the least a Qt program must do to show a
// frameless 354x93 window with one label, then quit as the message window does.
// The label reads what zolt's does over startup.sh's list, so both draw the
// same Japanese text with the same fallback face.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    window.setFixedSize(354, 93);
    QLabel label(QStringLiteral("markerを起動してみました。"), &window);
    label.setGeometry(27, 40, 301, 12);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.move(screen.center() - window.rect().center());
    QTimer::singleShot(2500, &window, &QWidget::close);
    window.show();
    return QApplication::exec();
}
