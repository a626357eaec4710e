#pragma once

#include <QFont>
#include <QStringList>

// The window font of both windows.
namespace zolt::Fonts {

// "ＭＳ Ｐゴシック" first, then Japanese Gothic faces a Linux desktop may
// have installed; the first one present is used.
[[nodiscard]] QStringList Families();

// Families() with a character height of 12 pixels.
[[nodiscard]] QFont FormFont();

} // namespace zolt::Fonts
