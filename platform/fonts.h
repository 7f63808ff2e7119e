// SPDX-License-Identifier: MIT
#pragma once
// Font faces and heights.

#include <QFont>
#include <QString>
#include <QStringList>
#include <utility>

namespace ondrel::platform {

// Makes the Windows Japanese faces the profile stores ("ＭＳ Ｐゴシック",
// "ＭＳ Ｐ明朝", ...) render with the installed metric-compatible faces (IPA P
// Gothic, IPA P Mincho; Noto Sans CJK JP as fallback), so Japanese text never
// falls back to a Latin face. Call once after the QApplication exists.
void InstallFontSubstitutions();

// The installed family that face is drawn with: for a substituted Windows
// face, the first of its substitutes that is installed (asked of the font
// database once per face); any other face as it is. Fonts made with the
// result need no substitution search and load no fallback faces.
QString ResolveFamily(const QString &face);

// Applies a Windows Font.Height to font: -n gives a character height (without
// internal leading) of n pixels, +n a cell height (with internal leading) of
// n pixels; 0 gives the size of the application's default font. Sizes are
// capped at 16384 pixels.
void SetFontHeight(QFont &font, int height);

// A font of face (as given, substituted when drawn) with the given
// Font.Height and weight.
QFont MakeFont(const QString &face, int height, bool bold = false);

// The width of a text in a font at any character height, from its advance
// at one loaded size: the faces the profile's names map onto scale
// linearly, so at each size the width QFontMetrics measures lies within
// half a pixel per character (each advance rounded) and one more of the
// linear estimate. Fitting a font then loads only the sizes near the answer.
class LinearTextWidth {
public:
    LinearTextWidth(const QFont &font, const QString &text);
    // {least, most} for QFontMetrics(font at pixelSize).horizontalAdvance(text);
    // least > most where no estimate holds (below a few pixels).
    std::pair<int, int> bounds(int pixelSize) const;

private:
    qreal m_perPixel = 0; // the advance at a pixel size of one
    int m_chars = 0;
};

// The installed font faces, sorted.
QStringList FontFaces();

} // namespace ondrel::platform
