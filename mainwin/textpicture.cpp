// SPDX-License-Identifier: MIT
#include "mainwin/textpicture.h"

#include <QPainter>
#include <QtGlobal>
#include <algorithm>
#include <cmath>

namespace ondrel {

namespace {

constexpr int kQtMaxCachedGlyphSize = 64; // device pixels, Qt's default
constexpr int kBandDeviceRows = 64;        // Qt blits up to 95 rows on the calling thread

int MaxCachedGlyphSize()
{
    // Read as Qt reads it, once.
    static const int size = [] {
        const int env = qEnvironmentVariableIntValue("QT_MAX_CACHED_GLYPH_SIZE");
        return env != 0 ? env : kQtMaxCachedGlyphSize;
    }();
    return size;
}

bool WholeRatio(qreal ratio) { return ratio >= 1 && ratio == std::floor(ratio); }

// The device rectangle of image's pixels with some alpha within area; empty
// when there are none.
QRect CoveredPixels(const QImage &image, QRect area)
{
    area &= image.rect();
    const int left = area.left(), right = area.right() + 1;
    int top = image.height(), bottom = -1, first = right, last = left - 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = left; x < right; ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            top = std::min(top, y);
            bottom = y;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    }
    if (bottom < 0)
        return QRect();
    return QRect(QPoint(first, top), QPoint(last, bottom));
}

} // namespace

bool TextDrawnAsOutlines(const QFont &font, qreal ratio)
{
    if (!WholeRatio(ratio))
        return false;
    const qreal pixels = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96 / 72;
    return pixels * ratio > MaxCachedGlyphSize();
}

TextPicture MakeTextPicture(const QSize &size, qreal ratio, const QPoint &deviceOrigin, const QFont &font,
                            const QColor &colour, int flags, const QString &text)
{
    if (size.isEmpty() || !WholeRatio(ratio) || deviceOrigin.x() < 0 || deviceOrigin.y() < 0)
        return {};
    const int r = int(ratio);
    if (deviceOrigin.x() % r != 0 || deviceOrigin.y() % r != 0)
        return {};
    // The canvas reaches from the window's corner, so that the text lies at
    // its device pixels there; only the rectangle is looked at and kept.
    const QRect area(deviceOrigin, size * r);
    QImage canvas(area.right() + 1, area.bottom() + 1, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull())
        return {};
    canvas.fill(Qt::transparent);
    canvas.setDevicePixelRatio(ratio);
    {
        // Moved there and drawn at the origin, as the face draws a number.
        QPainter p(&canvas);
        p.translate(QPointF(deviceOrigin) / r);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QRect(QPoint(0, 0), size), flags, text);
    }
    const QRect covered = CoveredPixels(canvas, area);
    if (covered.isEmpty())
        return {};
    TextPicture picture{canvas.copy(covered), covered.topLeft() - deviceOrigin};
    picture.image.setDevicePixelRatio(ratio);
    return picture;
}

void DrawTextPicture(QPainter &painter, const QPoint &origin, const TextPicture &picture, const QRect &clip)
{
    if (picture.isNull())
        return;
    const qreal ratio = picture.image.devicePixelRatio();
    const int r = int(ratio);
    // The image's device pixels that the clip keeps, in the image's coordinates.
    QRect source(QPoint(0, 0), picture.image.size());
    if (!clip.isEmpty()) {
        const QRect deviceClip((clip.topLeft() - origin) * r, clip.size() * r);
        source &= deviceClip.translated(-picture.offset);
    }
    for (int y = source.top(); y <= source.bottom(); y += kBandDeviceRows) {
        const QRect band(source.left(), y, source.width(), std::min(kBandDeviceRows, source.bottom() + 1 - y));
        const QPointF at = QPointF(origin) + QPointF(picture.offset + band.topLeft()) / ratio;
        painter.drawImage(at, picture.image, band);
    }
}

} // namespace ondrel
