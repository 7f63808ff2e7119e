// SPDX-License-Identifier: MIT
#include "mainwin/markshape.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "mainwin/paintratio.h"
#include "platform/color.h"

namespace ondrel {

namespace {

constexpr int kPatternPixels = 8; // one period of Qt's diagonal cross pattern, logical pixels
// A tile of many periods: the blit copies a tile's width at a time, so a
// wide tile makes few long runs instead of many of eight pixels.
constexpr int kTileWidth = 32 * kPatternPixels;
constexpr int kTileHeight = 4 * kPatternPixels;
constexpr int kBandDeviceRows = 64; // Qt blits up to 95 rows on the calling thread

// The pattern in colour, drawn as it is drawn on the device: one period at
// the device's ratio.
QBrush hatchBrush(core::Color colour)
{
    return QBrush(platform::ToQColor(colour), Qt::DiagCrossPattern);
}

} // namespace

const QPixmap *MarkHatch::tile(core::Color colour, qreal ratio)
{
    for (const Tile &t : m_tiles)
        if (t.colour == colour && t.ratio == ratio)
            return &t.pixmap;
    // A tile lines up with the pattern only where every logical pixel is a
    // whole number of device pixels.
    if (ratio != std::floor(ratio) || ratio < 1)
        return nullptr;
    const int r = int(ratio);
    QImage image(kTileWidth * r, kTileHeight * r, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(ratio);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::NonCosmeticBrushPatterns);
        p.fillRect(QRectF(0, 0, kTileWidth, kTileHeight), hatchBrush(colour));
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    m_tiles.push_back({colour, ratio, pixmap});
    return &m_tiles.back().pixmap;
}

void MarkHatch::paint(QPainter &painter, const QRect &rect, TBrushStyle style, core::Color colour)
{
    if (style != bsDiagCross || rect.isEmpty())
        return;
    const qreal ratio = PaintDeviceRatio(painter);
    if (const QPixmap *t = tile(colour, ratio)) {
        // In bands short enough for Qt to blit each at once: a taller blit is
        // handed out to worker threads, and waking them costs more than the
        // blit of a mark.
        const int band = std::max(1, int(kBandDeviceRows / ratio));
        for (int y = rect.top(); y <= rect.bottom(); y += band) {
            const QRect part(rect.left(), y, rect.width(), std::min(band, rect.bottom() + 1 - y));
            painter.drawTiledPixmap(part, *t, QPoint(0, (y - rect.top()) % kTileHeight));
        }
        return;
    }
    // A fractional ratio: the pattern itself, from the same corner.
    painter.save();
    painter.setRenderHint(QPainter::NonCosmeticBrushPatterns);
    painter.setBrushOrigin(rect.topLeft());
    painter.fillRect(rect, hatchBrush(colour));
    painter.restore();
}

} // namespace ondrel
