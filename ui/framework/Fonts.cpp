#include "ui/framework/Fonts.hpp"

#include <QFontMetricsF>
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

Reach DrawnReach(const QFont& font, const QPaintDevice* device) {
    // The tallest and the deepest glyphs a name or a caption is likely to
    // hold, each drawn by whichever face has it.
    const QFontMetricsF metrics(font, device);
    const QRectF tall = metrics.tightBoundingRect(QStringLiteral(u"国あÁ|"));
    const QRectF deep = metrics.tightBoundingRect(QStringLiteral(u"国gjpqy|"));
    return {-tall.top(), deep.bottom()};
}

} // namespace zolt::Fonts
