#include "ui/framework/Fonts.hpp"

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

} // namespace zolt::Fonts
