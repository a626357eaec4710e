#include "ui/framework/Fonts.hpp"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>

namespace zolt::Fonts {

QStringList Families() {
    return {
        QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"),
        QStringLiteral("IPAGothic"),       QStringLiteral("Noto Sans CJK JP"),
        QStringLiteral("VL PGothic"),      QStringLiteral("TakaoPGothic"),
        QStringLiteral("Takao PGothic"),   QStringLiteral("Droid Sans Fallback"),
    };
}

QFont FormFont() {
    QFont font;
    font.setFamilies(Families());
    font.setPixelSize(12);
    return font;
}

QFont Drawn(const QFont& font) {
    const QStringList families = font.families();
    if (families.size() < 2) {
        return font;
    }
    // Asked for at every repaint: looked up once per list.
    static QHash<QString, QString> given;
    const QString key =
        families.join(QChar(u'\n')) + (font.italic() ? QStringLiteral("\ni") : QString());
    auto found = given.constFind(key);
    if (found == given.constEnd()) {
        found = given.insert(key, QFontInfo(font).family());
    }
    if (found->isEmpty()) {
        return font;
    }
    QFont drawn = font;
    drawn.setFamilies({*found});
    return drawn;
}

Reach DrawnReach(const QFont& font, const QPaintDevice* device) {
    // Asked for at every repaint of every label and list: measured once per
    // font and pixel ratio (the windows use three fonts).
    static QHash<QString, Reach> measured;
    const qreal ratio = device != nullptr ? device->devicePixelRatio() : 1.0;
    const QString key = font.key() + QLatin1Char('@') + QString::number(ratio);
    if (const auto known = measured.constFind(key); known != measured.constEnd()) {
        return *known;
    }
    // The tallest and the deepest glyphs a name or a caption is likely to
    // hold, each drawn by whichever face has it.
    const QFontMetricsF metrics(font, device);
    const QRectF tall = metrics.tightBoundingRect(QStringLiteral(u"国あÁ|"));
    const QRectF deep = metrics.tightBoundingRect(QStringLiteral(u"国gjpqy|"));
    const Reach reach{-tall.top(), deep.bottom()};
    measured.insert(key, reach);
    return reach;
}

} // namespace zolt::Fonts
