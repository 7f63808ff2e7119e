// SPDX-License-Identifier: MIT
#pragma once
// Text drawn as QPainter::drawText(rect, flags, text) draws it, pixel for
// pixel, for less. Above Qt's glyph-cache limit the raster engine fills the
// outlines of a whole line as one path, and its rasterizer walks that whole
// path again for every band of rows it renders: a date at 120 pixels costs
// five times what its glyphs cost filled one by one. Glyphs whose pixels
// touch no other glyph's are therefore filled apart, the others together;
// apart or together, a pixel that only one glyph covers comes out the same.

#include <QLabel>
#include <QRect>
#include <QString>

class QPainter;

namespace ondrel {

// Draws text in the painter's font and pen at the place
// painter.drawText(rect, flags, text) puts it, with the same pixels: the
// same layout, positions, clip and fill for each glyph. Texts and flags it
// does not lay out itself (several lines, spaces, mnemonics, decorations,
// elision, glyphs from Qt's cache, a transform beyond a whole-number scale)
// go to painter.drawText as they are.
void DrawLabelText(QPainter &painter, const QRect &rect, int flags, const QString &text);

// A QLabel whose plain text is drawn by DrawLabelText: the same pixels as
// QLabel's. Anything else a label can show (rich text, a pixmap, a frame,
// margins, a disabled state) QLabel paints itself.
class TPlainLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace ondrel
