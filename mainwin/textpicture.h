// SPDX-License-Identifier: MIT
#pragma once
// Text kept as pictures, for what the clock tick redraws every second.
// Above Qt's glyph-cache limit the raster engine fills every glyph's outline
// at each paint, which at a screen-filling size costs milliseconds a tick. A
// picture of that same fill, made once on a transparent image and composed
// over the window, gives the very same pixels: both are the text's colour at
// the outline's coverage, composed source-over in the same arithmetic. Only
// a whole text is exact: the rasterizer's coverage of one glyph's edge
// depends, by a level here and there, on the rest of the outline it fills
// and on where it lies, so glyphs cut from one text and set into another are
// not, and a picture is only good at the place it was made for.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace ondrel {

// Whether text in font painted at ratio is drawn as filled outlines: above
// Qt's limit for cached glyphs (QT_MAX_CACHED_GLYPH_SIZE, 64 device pixels),
// at a whole-number ratio (a fractional one puts the device pixels of a
// picture at fractions of the window's). Only then is a picture exact; below
// the limit Qt blits its own cached glyphs, which is as cheap.
bool TextDrawnAsOutlines(const QFont &font, qreal ratio);

// The pixels text covers when drawn with drawText(QRect(0, 0, size), flags,
// text) in font and colour at ratio, on transparent, with the rectangle's
// corner at device pixel deviceOrigin of the window it will be composed
// into: Qt rasterizes an outline a level differently here and there at
// another place on the device, so the picture is drawn where the text would
// be (on a canvas from the window's corner, for the moment it is drawn).
// image has ratio as its device pixel ratio and holds only the covered
// pixels; offset is where its top-left device pixel lies (device pixels from
// the rectangle's corner). Nothing covered: a null image.
struct TextPicture {
    QImage image;
    QPoint offset;
    bool isNull() const { return image.isNull(); }
    std::size_t bytes() const { return std::size_t(image.sizeInBytes()); }
};
TextPicture MakeTextPicture(const QSize &size, qreal ratio, const QPoint &deviceOrigin, const QFont &font,
                            const QColor &colour, int flags, const QString &text);

// Composes picture over painter's device with the rectangle's corner at
// origin (logical), clipped to clip (logical, empty: no clip). Blits in
// bands short enough for Qt to do each on the painting thread.
void DrawTextPicture(QPainter &painter, const QPoint &origin, const TextPicture &picture,
                     const QRect &clip = QRect());


} // namespace ondrel
