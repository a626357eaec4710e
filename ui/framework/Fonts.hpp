#pragma once

#include <QFont>
#include <QStringList>

class QPaintDevice;

// The window font of both windows.
namespace zolt::Fonts {

// "ＭＳ Ｐゴシック" first, then Japanese Gothic faces a Linux desktop may
// have installed; the first one present is used.
[[nodiscard]] QStringList Families();

// Families() with a character height of 12 pixels.
[[nodiscard]] QFont FormFont();

// font asked for by the family Qt gives its list, alone: the same face, for
// which Qt then no longer looks up, at every text, the faces that stand in
// for each family it lacks and for each script, the larger part of what a
// window's first paint costs. A glyph that face lacks still comes from
// another face, as for any font. font itself when it names one family or none.
[[nodiscard]] QFont Drawn(const QFont& font);

// How far the glyphs of font reach above and below the baseline as drawn on
// device: kanji, accented capitals and descenders included, in logical pixels.
// The layouts' boxes were made for "ＭＳ Ｐゴシック", whose line is exactly as
// high as its characters; a face that stands in for it needs more room than
// its character height and often keeps much more line space than its glyphs
// use, so text is placed by these rather than by the face's line metrics.
struct Reach {
    qreal ascent = 0;
    qreal descent = 0;
};
[[nodiscard]] Reach DrawnReach(const QFont& font, const QPaintDevice* device);

} // namespace zolt::Fonts
