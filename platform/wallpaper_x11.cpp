// SPDX-License-Identifier: MIT
#include "platform/wallpaper.h"
#include "platform/wallpaper_x11.h"
#include "platform/config.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/x11.h"

#if ONDREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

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

#if ONDREL_HAVE_XCB

namespace {

struct PixelFormat {
    int bitsPerPixel = 0;
    quint32 red = 0, green = 0, blue = 0;
};

// The layout of a pixmap of depth on screen: bits per pixel from the server's
// formats, masks from a TrueColor visual of that depth (the root's first).
bool pixelFormat(xcb_connection_t *c, xcb_screen_t *screen, int depth, PixelFormat &out)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == depth)
            out.bitsPerPixel = it.data->bits_per_pixel;
    }
    if (!out.bitsPerPixel)
        return false;
    const xcb_visualtype_t *chosen = nullptr;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem && !chosen; xcb_depth_next(&d)) {
        if (d.data->depth != depth)
            continue;
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            const bool colour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                             || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            if (!colour)
                continue;
            if (!chosen || v.data->visual_id == screen->root_visual)
                chosen = v.data;
        }
    }
    if (chosen) {
        out.red = chosen->red_mask;
        out.green = chosen->green_mask;
        out.blue = chosen->blue_mask;
        return true;
    }
    switch (depth) { // no visual of that depth: the usual layouts
    case 15: out.red = 0x7c00; out.green = 0x3e0; out.blue = 0x1f; return true;
    case 16: out.red = 0xf800; out.green = 0x7e0; out.blue = 0x1f; return true;
    case 24:
    case 32: out.red = 0xff0000; out.green = 0xff00; out.blue = 0xff; return true;
    case 30: out.red = 0x3ff00000; out.green = 0xffc00; out.blue = 0x3ff; return true;
    default: return false;
    }
}

class RootPixmapProvider : public WallpaperProvider {
public:
    explicit RootPixmapProvider(std::function<QColor()> fallback) : m_fallback(std::move(fallback))
    {
        X11 *x = X11::instance();
        if (!x || !x->available())
            return;
        m_x11 = x;
        m_conn = x->connection();
        m_screen = x->screen();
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
        if (!m_conn || !m_screen || area.isEmpty() || m_absent)
            return false;
        if (m_known && fetchFrom(area, out))
            return true;
        // Not known yet, or the pixmap went away without a notify: ask again.
        forget();
        for (xcb_atom_t atom : m_atoms) {
            if (atom != XCB_ATOM_NONE && know(atom) && fetchFrom(area, out))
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

    bool know(xcb_atom_t atom)
    {
        const xcb_pixmap_t pixmap = pixmapOf(atom);
        if (pixmap == XCB_NONE)
            return false;
        // The id may name a pixmap freed long ago: the error comes back here.
        xcb_generic_error_t *error = nullptr;
        auto geometryCookie = xcb_get_geometry(m_conn, pixmap);
        xcb_get_geometry_reply_t *geometry = xcb_get_geometry_reply(m_conn, geometryCookie, &error);
        std::free(error);
        if (!geometry)
            return false;
        const int depth = geometry->depth;
        m_bounds = QRect(0, 0, geometry->width, geometry->height);
        std::free(geometry);
        m_format = PixelFormat();
        if (depth < 15 || m_bounds.width() * qint64(m_bounds.height()) <= 1
            || !pixelFormat(m_conn, m_screen, depth, m_format))
            return false;
        m_pixmap = pixmap;
        m_known = true;
        return true;
    }

    xcb_pixmap_t pixmapOf(xcb_atom_t atom)
    {
        auto cookie = xcb_get_property(m_conn, 0, m_screen->root, atom, XCB_ATOM_PIXMAP, 0, 1);
        xcb_get_property_reply_t *reply = xcb_get_property_reply(m_conn, cookie, nullptr);
        xcb_pixmap_t id = XCB_NONE;
        if (reply && reply->type == XCB_ATOM_PIXMAP && reply->format == 32
            && xcb_get_property_value_length(reply) >= 4)
            id = *static_cast<const xcb_pixmap_t *>(xcb_get_property_value(reply));
        std::free(reply);
        return id;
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
        xcb_generic_error_t *error = nullptr;
        auto cookie = xcb_get_image(m_conn, XCB_IMAGE_FORMAT_Z_PIXMAP, m_pixmap,
                                    qint16(part.x()), qint16(part.y()),
                                    quint16(part.width()), quint16(part.height()), ~0u);
        xcb_get_image_reply_t *reply = xcb_get_image_reply(m_conn, cookie, &error);
        std::free(error);
        if (!reply)
            return false;
        const uchar *data = xcb_get_image_data(reply);
        const int length = xcb_get_image_data_length(reply);
        const int stride = part.height() ? length / part.height() : 0;
        const PixelFormat &f = m_format;
        const bool ok = readableZPixmap(data, part.width(), part.height(), stride, f.bitsPerPixel,
                                        f.red, f.green, f.blue);
        if (ok) {
            const bool lsb = xcb_get_setup(m_conn)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
            convertRows(data, part.width(), part.height(), stride, f.bitsPerPixel / 8, lsb, f.red, f.green,
                        f.blue, image.scanLine(at.y()) + qsizetype(at.x()) * 4, image.bytesPerLine());
        }
        std::free(reply);
        return ok;
    }

    static constexpr int kReadAhead = 32; // device pixels read beyond a grown area, at least

    std::function<QColor()> m_fallback;
    std::function<void()> m_changed;
    X11 *m_x11 = nullptr;
    QObject m_context; // ends the connection to m_x11 with the provider
    xcb_connection_t *m_conn = nullptr;
    xcb_screen_t *m_screen = nullptr;
    xcb_atom_t m_atoms[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};
    bool m_watching = false;
    bool m_known = false;
    bool m_absent = false; // looked for and found none, and watching for a new one
    xcb_pixmap_t m_pixmap = XCB_NONE;
    QRect m_bounds;
    PixelFormat m_format;
    QImage m_pixels;     // pixmap pixels of m_pixelsArea, as last read
    QRect m_pixelsArea;  // pixmap coordinates
};

} // namespace

std::unique_ptr<WallpaperProvider> makeRootPixmapProvider(std::function<QColor()> fallback)
{
    return std::make_unique<RootPixmapProvider>(std::move(fallback));
}

#else // no xcb: only what works without an X connection

namespace {
class NoRootPixmap : public WallpaperProvider {
public:
    QString name() const override { return QStringLiteral("root-pixmap"); }
    bool fetch(const QRect &, Backdrop &) override { return false; }
};
} // namespace

std::unique_ptr<WallpaperProvider> makeRootPixmapProvider(std::function<QColor()>)
{
    return std::make_unique<NoRootPixmap>();
}

#endif

bool x11CompositingManagerRunning()
{
    X11 *x = X11::instance();
    return x && x->compositing();
}

// X11 falls back to Qt's idea itself; without an application object there
// is no widget to ask about.
QPoint windowRootOrigin(const QWidget *window)
{
    X11 *x = X11::instance();
    return x ? x->rootOrigin(window) : QPoint();
}

} // namespace ondrel::platform
