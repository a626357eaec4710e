#include "ui/framework/ProgramIcon.hpp"

#include <QImageReader>
#include <QPixmap>

// Outside any namespace: the resource's initialiser is a global function.
static void InitIcons() {
    Q_INIT_RESOURCE(icons);
}

namespace zolt {

// The PNGs are read by Qt's built-in reader, told the format: left to guess,
// it would load every image-format plugin first, a large share of start-up.
QIcon ProgramIcon() {
    InitIcons();
    QIcon icon;
    for (const char* name : {":/icons/zolt-32.png", ":/icons/zolt-16.png"}) {
        QImageReader reader(QString::fromLatin1(name), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

} // namespace zolt
