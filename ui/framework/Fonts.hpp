#pragma once

#include <QFont>
#include <QStringList>

namespace zolt {

// The window font of both windows.
class Fonts {
public:
    // "ＭＳ Ｐゴシック" first, then Japanese Gothic faces a Linux desktop may
    // have installed; the first one present is used.
    [[nodiscard]] static QStringList Families();

    // Families() with a character height of 12 pixels.
    [[nodiscard]] static QFont FormFont();
};

} // namespace zolt
