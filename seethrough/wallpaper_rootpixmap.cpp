// SPDX-License-Identifier: MIT
#include "seethrough/wallpaper.h"
#include "platform/x11.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace ondrel::platform {

namespace {

// Scales a channel of `bits` bits to 0..255.
inline int to8(quint32 value, int bits)
{
    if (bits >= 8)
        return int(value >> (bits - 8));
    const quint32 max = (1u << bits) - 1;
    return int((value * 255 + max / 2) / max);
}

struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(quint32 mask)
        : shift(mask ? std::countr_zero(mask) : 0), bits(std::popcount(mask)) {}
    int of(quint32 pixel, quint32 mask) const { return bits ? to8((pixel & mask) >> shift, bits) : 0; }
};

// Converts rows of ZPixmap data into RGB32 rows at dst. The format has been
// checked by the caller.
void convertRows(const uchar *data, int width, int height, int stride, int bytes, bool lsbFirst,
                 quint32 redMask, quint32 greenMask, quint32 blueMask, uchar *dst, qsizetype dstStride)
{
    const Channel r(redMask), g(greenMask), b(blueMask);
    const bool plain = bytes == 4 && lsbFirst && redMask == 0xff0000 && greenMask == 0xff00 && blueMask == 0xff;
    for (int y = 0; y < height; ++y) {
        const uchar *src = data + qsizetype(y) * stride;
        auto *out = reinterpret_cast<QRgb *>(dst + qsizetype(y) * dstStride);
        if (plain) {
            const auto *px = reinterpret_cast<const quint32 *>(src);
            for (int x = 0; x < width; ++x)
                out[x] = 0xff000000u | (px[x] & 0xffffffu); // depth 32 carries alpha we must not keep
            continue;
        }
        for (int x = 0; x < width; ++x, src += bytes) {
            quint32 pixel = 0;
            for (int i = 0; i < bytes; ++i) {
                const quint32 byte = src[i];
                pixel |= lsbFirst ? byte << (8 * i) : byte << (8 * (bytes - 1 - i));
            }
            out[x] = qRgb(r.of(pixel, redMask), g.of(pixel, greenMask), b.of(pixel, blueMask));
        }
    }
}

bool readableZPixmap(const uchar *data, int width, int height, int stride, int bitsPerPixel,
                     quint32 redMask, quint32 greenMask, quint32 blueMask)
{
    if (!data || width <= 0 || height <= 0 || !redMask || !greenMask || !blueMask)
        return false;
    if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32)
        return false;
    return stride >= width * (bitsPerPixel / 8);
}

} // namespace

QImage imageFromZPixmap(const uchar *data, int width, int height, int stride,
                        int bitsPerPixel, bool lsbFirst,
                        quint32 redMask, quint32 greenMask, quint32 blueMask)
{
    if (!readableZPixmap(data, width, height, stride, bitsPerPixel, redMask, greenMask, blueMask))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    convertRows(data, width, height, stride, bitsPerPixel / 8, lsbFirst, redMask, greenMask, blueMask,
                image.bits(), image.bytesPerLine());
    return image;
}

namespace {

class RootPixmapProvider : public WallpaperProvider {
public:
    explicit RootPixmapProvider(std::function<QColor()> fallback) : m_fallback(std::move(fallback))
    {
        X11 *x = X11::instance();
        if (!x || !x->available())
            return;
        m_x11 = x;
        m_atoms[0] = x->atom("_XROOTPMAP_ID");
        m_atoms[1] = x->atom("ESETROOT_PMAP_ID");
    }

    QString name() const override { return QStringLiteral("root-pixmap"); }

    void watch(std::function<void()> changed) override
    {
        if (!m_x11)
            return;
        m_changed = std::move(changed);
        m_x11->watchRootProperties();
        QObject::connect(m_x11, &X11::rootPropertyChanged, &m_context, [this](quint32 atom) {
            // Every notify counts, even with the same id: hsetroot draws a
            // new picture into a pixmap whose id it keeps.
            if (atom != m_atoms[0] && atom != m_atoms[1])
                return;
            forget();
            m_absent = false;
            m_changed();
        });
        m_watching = true;
    }

    bool fetch(const QRect &area, Backdrop &out) override
    {
        if (!m_x11 || area.isEmpty() || m_absent)
            return false;
        if (m_known && fetchFrom(area, out))
            return true;
        // Not known yet, or the pixmap went away without a notify: ask again.
        forget();
        for (quint32 atom : m_atoms) {
            if (atom != 0 && know(atom) && fetchFrom(area, out))
                return true;
            forget();
        }
        // None, or only ids of pixmaps that are gone: that stays so until a
        // setter changes a property, so the once-a-second repaint asks nothing.
        m_absent = m_watching;
        return false;
    }

private:
    // Which pixmap the wallpaper is (or that there is none), its size and
    // format, and the last pixels read of it are kept until a property
    // notify says it changed: the once-a-second repaint of a label then
    // reads nothing from the server, which costs round trips, wake-ups and a
    // copy of the whole area. Only while watching: without the notifies
    // nothing is kept.
    void forget()
    {
        m_known = false;
        m_pixels = QImage();
        m_pixelsArea = QRect();
    }

    bool know(quint32 atom)
    {
        const quint32 pixmap = m_x11->rootPixmapProperty(atom);
        if (!pixmap)
            return false;
        // The id may name a pixmap freed long ago: then it has no geometry.
        const auto geometry = m_x11->pixmapGeometry(pixmap);
        if (!geometry)
            return false;
        m_bounds = QRect(QPoint(0, 0), geometry->size);
        m_format = X11::PixelFormat();
        if (geometry->depth < 15 || m_bounds.width() * qint64(m_bounds.height()) <= 1)
            return false;
        const auto format = m_x11->pixelFormat(geometry->depth);
        if (!format)
            return false;
        m_format = *format;
        m_pixmap = pixmap;
        m_known = true;
        return true;
    }

    bool fetchFrom(const QRect &area, Backdrop &out)
    {
        const QColor around = m_fallback ? m_fallback() : neutralDesktopColour();
        const QRect part = area.intersected(m_bounds);
        QImage pixels;
        if (!part.isEmpty()) {
            if (!m_pixelsArea.contains(part) && !readAround(part))
                return false;
            pixels = viewOf(m_pixels, part.translated(-m_pixelsArea.topLeft()));
        }
        if (part == area) {
            out.picture = pixels;
        } else {
            // The pixmap does not cover the area: the colour fills the rest.
            out.picture = QImage(area.size(), QImage::Format_RGB32);
            out.picture.fill(around);
            if (!pixels.isNull()) {
                QPainter p(&out.picture);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(part.topLeft() - area.topLeft(), pixels);
            }
        }
        out.kind = Backdrop::Kind::Picture;
        out.colour = around;
        if (!m_watching)
            forget();
        return true;
    }

    // A read-only window on part of image, sharing its pixels: the clock's
    // repaint every second and each resize then copy nothing.
    static QImage viewOf(const QImage &image, const QRect &part)
    {
        if (part == image.rect())
            return image;
        auto *keep = new QImage(image); // holds the pixels for as long as the view lives
        return QImage(image.constScanLine(part.y()) + qsizetype(part.x()) * 4, part.width(), part.height(),
                      image.bytesPerLine(), image.format(),
                      [](void *held) { delete static_cast<QImage *>(held); }, keep);
    }

    // Makes the kept pixels cover part. When most of part is kept already,
    // the window grows or moves by a little: a margin around it is read too,
    // and of the new area only what the kept pixels lack, so that the next
    // steps of a resize or a drag ask the server for nothing and this one
    // not for the whole window again. Anything else is read as asked, in
    // one request.
    bool readAround(const QRect &part)
    {
        const QRect overlap = m_pixelsArea.intersected(part);
        const bool growing = m_watching && 2 * qint64(overlap.width()) * overlap.height()
                                                >= qint64(part.width()) * part.height();
        QRect want = part;
        if (growing) {
            const int mx = std::max(kReadAhead, part.width() / 8);
            const int my = std::max(kReadAhead, part.height() / 8);
            want = part.adjusted(-mx, -my, mx, my).intersected(m_bounds);
        }
        QImage next(want.size(), QImage::Format_RGB32);
        if (next.isNull())
            return false;
        const QRect kept = growing ? m_pixelsArea.intersected(want) : QRect();
        if (!kept.isEmpty()) {
            const QPoint from = kept.topLeft() - m_pixelsArea.topLeft();
            const QPoint to = kept.topLeft() - want.topLeft();
            for (int y = 0; y < kept.height(); ++y)
                std::memcpy(next.scanLine(to.y() + y) + qsizetype(to.x()) * 4,
                            m_pixels.constScanLine(from.y() + y) + qsizetype(from.x()) * 4,
                            size_t(kept.width()) * 4);
        }
        for (const QRect &missing : QRegion(want).subtracted(QRegion(kept))) {
            if (!readInto(next, missing.topLeft() - want.topLeft(), missing))
                return false;
        }
        m_pixels = next;
        m_pixelsArea = want;
        return true;
    }

    // Reads part of the pixmap into image at at.
    bool readInto(QImage &image, const QPoint &at, const QRect &part)
    {
        const auto bytes = m_x11->zPixmapBytes(m_pixmap, part);
        if (!bytes)
            return false;
        const int stride = part.height() ? bytes->length / part.height() : 0;
        const X11::PixelFormat &f = m_format;
        const bool ok = readableZPixmap(bytes->data, part.width(), part.height(), stride, f.bitsPerPixel,
                                        f.red, f.green, f.blue);
        if (ok) {
            convertRows(bytes->data, part.width(), part.height(), stride, f.bitsPerPixel / 8, bytes->lsbFirst,
                        f.red, f.green, f.blue, image.scanLine(at.y()) + qsizetype(at.x()) * 4,
                        image.bytesPerLine());
        }
        return ok;
    }

    static constexpr int kReadAhead = 32; // device pixels read beyond a grown area, at least

    std::function<QColor()> m_fallback;
    std::function<void()> m_changed;
    X11 *m_x11 = nullptr; // null: no X server to read from
    QObject m_context; // ends the connection to m_x11 with the provider
    quint32 m_atoms[2] = {0, 0};
    bool m_watching = false;
    bool m_known = false;
    bool m_absent = false; // looked for and found none, and watching for a new one
    quint32 m_pixmap = 0;
    QRect m_bounds;
    X11::PixelFormat m_format;
    QImage m_pixels;     // pixmap pixels of m_pixelsArea, as last read
    QRect m_pixelsArea;  // pixmap coordinates
};

} // namespace

std::unique_ptr<WallpaperProvider> makeRootPixmapProvider(std::function<QColor()> fallback)
{
    return std::make_unique<RootPixmapProvider>(std::move(fallback));
}

// X11 falls back to Qt's idea itself; without an application object there
// is no widget to ask about.
QPoint windowRootOrigin(const QWidget *window)
{
    X11 *x = X11::instance();
    return x ? x->rootOrigin(window) : QPoint();
}

} // namespace ondrel::platform
