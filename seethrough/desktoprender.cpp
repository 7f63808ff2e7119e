// SPDX-License-Identifier: MIT
#include "seethrough/desktoprender.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace ondrel::platform::desktop {

namespace {

// Paints a desktop background into an image, imitating one of three drawing styles. renderDesktop
// fills the image, shifts the painter so that root coordinates fit it, and hands over to
// drawMutter, drawGnomeBg or drawPlasma by renderer. These lay the colour or gradient first and
// the picture above it, through the helpers shade, tile and draw. They share one painter, so
// clips, modes and brush origins are undone after use. Plasma's way first resizes the picture by
// plasmaLoadSize and may put plasmaBlur's result beneath it.
constexpr double kPlasmaBlurDeviation = 33 / 3.3333; // radius 32 at Qt Quick's default deviation
constexpr int kBlurPasses = 3;                       // three box blurs come within a few levels of a Gaussian

std::array<int, 3> channels(const QColor &c)
{
    return {c.red(), c.green(), c.blue()};
}

// One channel of a gradient from p to s at pixel i of n, as each desktop
// works it out.
int gradientChannel(Renderer renderer, int p, int s, int i, int n)
{
    const double t = (i + 0.5) / n; // the pixel's centre along the gradient
    switch (renderer) {
    case Renderer::Mutter: {
        // Two texels, p and s, stretched over n pixels and sampled bilinearly
        // at each pixel's centre: clamp(2t - 1/2, 0, 1), in units of 1 / 2n
        // to stay in integers, then to the nearest level.
        const long long k = std::clamp<long long>(4LL * i + 2 - n, 0, 2LL * n);
        // k stays within 0 and 2n, so the sum lies between p * 2n and s * 2n even when s is darker
        // than p. With p 0, s 200 and n 4, k runs 0, 2, 6, 8 and the levels are 0, 50, 150, 200.
        const long long num = p * 2LL * n + (s - p) * k; // value * 2n, never negative
        const long long den = 2LL * n;
        // Adds half before the integer division, which rounds to the nearest level, halves
        // upwards.
        return int((2 * num + den) / (2 * den));
    }
    case Renderer::Mate: // in 16 bits, rounded, then the top 8
        // 255 * 257 is 65535, so the factor spreads 8 bits over the full 16. The cast binds
        // tighter than the shift: the sum is rounded to 16 bits first and cut to 8 afterwards.
        return int(p * 257 * (1 - t) + s * 257 * t + 0.5) >> 8;
    case Renderer::Cinnamon: // in 16 bits, truncated, then the top 8
        // One division by 2n * 256 does both cuts at once. From 0 to 255 over 2 pixels, the first
        // pixel is 65535 / 1024, giving 63, where the rounding of the MATE case gives 64.
        return int((p * 257LL * 2 * n + (s - p) * 257LL * (2LL * i + 1)) / (2LL * n * 256));
    default: // in 8 bits from fractions of 1, rounded
        return int((p / 255.0 * (1 - t) + s / 255.0 * t) * 255 + 0.5);
    }
}

// Fills area (root coordinates) with the colour or gradient behind the picture.
void shade(QPainter &p, const QRect &area, const DesktopBackground &bg)
{
    // Leaves before the ramp is sized, since a negative width or height would turn into a huge
    // size_t.
    if (area.isEmpty())
        return;
    if (bg.shading == Shading::Solid) {
        p.fillRect(area, bg.primary);
        return;
    }
    const auto a = channels(bg.primary);
    const auto b = channels(bg.secondary);
    const bool along = bg.shading == Shading::Horizontal;
    const int n = along ? area.width() : area.height();
    const Renderer r = bg.renderer;
    // The colour changes along one axis only, so each step is worked out once here and then copied
    // across the rows or columns.
    std::vector<QRgb> ramp(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        ramp[size_t(i)] = qRgb(gradientChannel(r, a[0], b[0], i, n), gradientChannel(r, a[1], b[1], i, n),
                               gradientChannel(r, a[2], b[2], i, n));
    QImage shaded(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < shaded.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(shaded.scanLine(y));
        for (int x = 0; x < shaded.width(); ++x)
            line[x] = ramp[size_t(along ? x : y)];
    }
    // Save and restore keep the replacing mode from reaching the picture drawn next, which has to
    // blend over the shading where it is transparent.
    p.save();
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(area.topLeft(), shaded);
    p.restore();
}

// Fills area with picture repeated from origin (a tile's top left).
void tile(QPainter &p, const QImage &picture, const QRect &area, const QPoint &origin)
{
    // The brush repeats both ways from its origin, so any tile corner will do, even one outside
    // area. The origin is painter state and is put back afterwards.
    p.save();
    p.setBrushOrigin(origin);
    p.fillRect(area, QBrush(picture));
    p.restore();
}

// Draws the source part of picture over target; a null source means the whole picture. Smoothing
// is on only when the sizes differ, so a picture shown at its own size is not softened. The hint
// remains set on the painter after the call.
void draw(QPainter &p, const QRectF &target, const QImage &picture, const QRectF &source = QRectF())
{
    const QRectF from = source.isNull() ? QRectF(picture.rect()) : source;
    p.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != from.size());
    p.drawImage(target, picture, from);
}

// Where the picture goes for monitor m. The result may reach beyond m, so the caller has to clip.
// None and Tiled are dealt with in drawMutter before this is called, which leaves Stretched for
// the default case.
QRect mutterArea(Placement placement, const QSize &tex, const QRect &m, const QRect &screen)
{
    switch (placement) {
    case Placement::Centered:
        return {m.x() + m.width() / 2 - tex.width() / 2, m.y() + m.height() / 2 - tex.height() / 2,
                tex.width(), tex.height()};
    case Placement::Scaled:
    case Placement::Zoom: {
        // One axis fills the monitor, the other keeps the aspect, whole pixels down.
        const qint64 mw = m.width(), mh = m.height(), tw = tex.width(), th = tex.height();
        // Cross products compare the aspect ratios without division, in 64 bits so that they
        // cannot overflow. A 1000x1000 picture on a 1920x1080 monitor at the origin becomes
        // 1080x1080 at x 420 when scaled, and 1920x1920 at y -420 when zoomed. Equal ratios take
        // the height branch, which gives the same size.
        const bool widthFills = placement == Placement::Scaled ? mw * th < mh * tw : mw * th > mh * tw;
        const int w = int(widthFills ? mw : tw * mh / th);
        const int h = int(widthFills ? th * mw / tw : mh);
        return {m.x() + m.width() / 2 - w / 2, m.y() + m.height() / 2 - h / 2, w, h};
    }
    case Placement::Spanned:
        return screen;
    default:
        return m;
    }
}

void drawMutter(QPainter &p, const DesktopBackground &bg, const QImage &picture, const QRect &screen,
                const QList<QRect> &monitors)
{
    for (const QRect &m : monitors) {
        shade(p, m, bg);
        if (picture.isNull() || bg.placement == Placement::None)
            continue;
        // A zoomed picture can overhang the monitor and a spanned one is laid over the whole
        // screen each time, so the clip leaves each monitor just its own part.
        p.setClipRect(m);
        if (bg.placement == Placement::Tiled) {
            // The origin depends on the screen and not on m, so the pattern runs on from one
            // monitor to the next. The cast truncates towards zero: a 201 pixel tile on a 100
            // pixel screen starts at -50, not -51.
            const QPoint origin(screen.x() + int((screen.width() - picture.width()) / 2.0),
                                screen.y() + int((screen.height() - picture.height()) / 2.0));
            tile(p, picture, m, origin);
        } else {
            draw(p, mutterArea(bg.placement, picture.size(), m, screen), picture);
        }
        p.setClipping(false);
    }
}

// The library cuts a picture larger than the monitor to its size, around the centre.
QImage clipToFit(const QImage &picture, const QSize &max)
{
    // Passes a picture through only when it is smaller on both axes. Otherwise each axis is cut on
    // its own: 3000x800 for a 1920x1080 monitor becomes 1920x800, taken from x 540.
    if (picture.width() < max.width() && picture.height() < max.height())
        return picture;
    const int w = std::min(picture.width(), max.width());
    const int h = std::min(picture.height(), max.height());
    return picture.copy((picture.width() - w) / 2, (picture.height() - h) / 2, w, h);
}

// Rounds halves up to whole pixels: 1000x667 by 1.5 gives 1500x1001.
QSize scaledBy(const QSize &size, double factor)
{
    return {int(std::floor(size.width() * factor + 0.5)), int(std::floor(size.height() * factor + 0.5))};
}

// Lays the picture over area, which is one monitor, or the whole screen for a spanned picture. The
// picture must not be null, because its size is a divisor below; drawGnomeBg checks that first.
void drawGnomeBgOn(QPainter &p, const DesktopBackground &bg, const QImage &picture, const QRect &area,
                   const QRect &screen)
{
    const QSize size = picture.size();
    const double fitX = double(area.width()) / size.width();
    const double fitY = double(area.height()) / size.height();
    switch (bg.placement) {
    case Placement::None:
        return;
    case Placement::Tiled:
        tile(p, clipToFit(picture, area.size()), screen, screen.topLeft());
        return;
    case Placement::Centered: {
        const QImage cut = clipToFit(picture, area.size());
        p.drawImage(area.x() + (area.width() - cut.width()) / 2, area.y() + (area.height() - cut.height()) / 2, cut);
        return;
    }
    case Placement::Stretched:
        draw(p, area, picture);
        return;
    case Placement::Zoom: {
        // The larger ratio covers area on both axes. The rounded size only fixes the offset, while
        // the rectangle drawn keeps the exact scaled size. A 1000x1000 picture on 1920x1080 has
        // factor 1.92 and starts 420 pixels above the monitor.
        const double factor = std::max(fitX, fitY);
        const QSize whole = scaledBy(size, factor);
        const QPointF at(area.x() - (whole.width() - area.width()) / 2,
                         area.y() - (whole.height() - area.height()) / 2);
        p.save();
        // Keeps the overhang of the zoomed picture off the neighbouring monitors.
        p.setClipRect(area, Qt::IntersectClip);
        draw(p, QRectF(at, QSizeF(size) * factor), picture);
        p.restore();
        return;
    }
    case Placement::Scaled:
    case Placement::Spanned: {
        // The smaller ratio keeps the whole picture inside area, and the shading shows in the bars
        // left over. Scaled and Spanned differ only in the area passed in.
        const QSize fitted = scaledBy(size, std::min(fitX, fitY));
        draw(p, QRect(QPoint(area.x() + (area.width() - fitted.width()) / 2,
                             area.y() + (area.height() - fitted.height()) / 2), fitted), picture);
        return;
    }
    }
}

void drawGnomeBg(QPainter &p, const DesktopBackground &bg, const QImage &picture, const QRect &screen,
                 const QList<QRect> &monitors)
{
    if (bg.placement == Placement::Spanned) {
        shade(p, screen, bg);
        if (!picture.isNull())
            drawGnomeBgOn(p, bg, picture, screen, screen);
        return;
    }
    // The shading of all monitors comes before the first picture, because a tiled picture is
    // painted over the whole screen and shading done later would cover part of it.
    for (const QRect &m : monitors)
        shade(p, m, bg);
    if (picture.isNull())
        return;
    for (const QRect &m : monitors)
        drawGnomeBgOn(p, bg, picture, m, screen);
}

// What Qt Quick's Image draws of pix in an item at m, by fill mode.
void drawQuickImage(QPainter &p, FillMode mode, const QImage &pix, const QRect &m)
{
    const qreal W = m.width(), H = m.height();
    const qreal pw = pix.width(), ph = pix.height();
    switch (mode) {
    case FillMode::Stretch:
        draw(p, m, pix);
        return;
    case FillMode::PreserveAspectFit: {
        const qreal ws = W / pw, hs = H / ph;
        // The axis with the smaller ratio fills the item. A 1080x1080 pix on a 1920x1080 monitor
        // has ratios 1.78 and 1, so it is painted 1080x1080 at x 420.
        const qreal paintedW = ws <= hs ? W : hs * pw;
        const qreal paintedH = ws <= hs ? ws * ph : H;
        const int x = int((W - paintedW) / 2), y = int((H - paintedH) / 2);
        draw(p, QRectF(m.x() + x, m.y() + y, paintedW, paintedH), pix);
        return;
    }
    case FillMode::PreserveAspectCrop: {
        const qreal ws = W / pw, hs = H / ph;
        QRectF source;
        // Cuts the pix instead of overhanging the item: the axis with the larger ratio is used
        // whole and the other trimmed to the item's aspect. For a 1920x1920 pix on 1920x1080, src
        // is 1080 and the cut starts at row 420.
        if (ws > hs) {
            const int src = int((hs / ws) * ph);
            source = QRectF(0, std::ceil((ph - src) / 2.), pw, src);
        } else {
            const int src = int((ws / hs) * pw);
            source = QRectF(std::ceil((pw - src) / 2.), 0, src, ph);
        }
        draw(p, m, pix, source);
        return;
    }
    case FillMode::Tile:
        tile(p, pix, m, m.topLeft() + QPoint(int((W - pw) / 2), int((H - ph) / 2)));
        return;
    case FillMode::TileVertically: // stretched across, repeated down
        tile(p, pix.scaled(m.width(), pix.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), m,
             m.topLeft() + QPoint(0, int((H - ph) / 2)));
        return;
    case FillMode::TileHorizontally: // repeated across, stretched down
        tile(p, pix.scaled(pix.width(), m.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), m,
             m.topLeft() + QPoint(int((W - pw) / 2), 0));
        return;
    case FillMode::Pad: {
        // A pix larger than the item gets a negative offset, which becomes the start of the source
        // part and cancels out in the target. At 1201 pixels on 1000 the offset is -100: columns
        // 100 to 1099 are drawn from the item's left edge. A smaller pix is drawn whole at a
        // positive offset.
        const int xOffset = int((W - pw) / 2), yOffset = int((H - ph) / 2);
        const qreal w = std::min(pw, W), h = std::min(ph, H);
        const qreal x = pw > W ? -xOffset : 0, y = ph > H ? -yOffset : 0;
        p.drawImage(QRectF(m.x() + x + xOffset, m.y() + y + yOffset, w, h), pix, QRectF(x, y, w, h));
        return;
    }
    }
}

void drawPlasma(QPainter &p, const DesktopBackground &bg, const QImage &picture, const QList<QRect> &monitors)
{
    for (const QRect &m : monitors) {
        p.fillRect(m, bg.primary);
        if (picture.isNull())
            continue;
        p.setClipRect(m);
        // Of the fill modes, these two are the ones given a blurred backdrop, which fills the
        // margins they can leave around the picture.
        if (bg.blur && (bg.fillMode == FillMode::PreserveAspectFit || bg.fillMode == FillMode::Pad)) {
            QImage cover(m.size(), QImage::Format_RGB32);
            cover.fill(bg.primary);
            {
                // The inner block ends this painter before plasmaBlur reads cover. Its coordinates
                // start at the monitor's own corner, hence cover.rect() and not m.
                QPainter c(&cover);
                const QSize load = plasmaLoadSize(picture.size(), m.size(), FillMode::PreserveAspectCrop);
                drawQuickImage(c, FillMode::PreserveAspectCrop,
                               picture.scaled(load, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                               cover.rect());
            }
            p.drawImage(m.topLeft(), plasmaBlur(cover));
        }
        // The layout below measures the loaded size, not the original. With Pad, a 4000x3000
        // picture on 1920x1080 is first shrunk to 1440x1080 and then centred.
        const QSize load = plasmaLoadSize(picture.size(), m.size(), bg.fillMode);
        const QImage pix = load == picture.size()
                               ? picture
                               : picture.scaled(load, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        drawQuickImage(p, bg.fillMode, pix, m);
        p.setClipping(false);
    }
}

// Box widths whose three passes together blur like a Gaussian of sigma.
std::array<int, kBlurPasses> boxRadii(double sigma)
{
    // Three boxes of width w have together the variance 3(w * w - 1) / 12; this solves it for w.
    // The result is seldom a whole odd number, so two neighbouring odd widths are mixed. At
    // deviation 9.9 it is about 19.8, giving widths 19, 19 and 21, or radii 9, 9 and 10.
    const double ideal = std::sqrt(12 * sigma * sigma / kBlurPasses + 1);
    int lower = int(std::floor(ideal));
    // Widths must be odd so that a box has a middle pixel and the blur does not shift the picture.
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int lowerPasses = int(std::lround((12 * sigma * sigma - kBlurPasses * lower * lower
                                             - 4 * kBlurPasses * lower - 3 * kBlurPasses)
                                            / (-4.0 * lower - 4)));
    std::array<int, kBlurPasses> radii{};
    for (int i = 0; i < kBlurPasses; ++i)
        radii[size_t(i)] = ((i < lowerPasses ? lower : upper) - 1) / 2;
    return radii;
}

// A running box average of radius r along one line of n pixels, edges extended.
void boxLine(const QRgb *in, QRgb *out, int n, int stride, int r)
{
    // stride is the distance in pixels between neighbours of the line: 1 along a row, a row's
    // length down a column. in and out must be different buffers, since pixels already passed are
    // read again when they leave the box.
    const int w = 2 * r + 1;
    int sum[3] = {0, 0, 0};
    auto at = [&](int i) { return in[size_t(std::clamp(i, 0, n - 1)) * size_t(stride)]; };
    for (int i = -r; i <= r; ++i) {
        const QRgb c = at(i);
        sum[0] += qRed(c), sum[1] += qGreen(c), sum[2] += qBlue(c);
    }
    for (int i = 0; i < n; ++i) {
        out[size_t(i) * size_t(stride)] = qRgb((sum[0] + w / 2) / w, (sum[1] + w / 2) / w, (sum[2] + w / 2) / w);
        // Moves the box on by one pixel, so the cost does not grow with the radius. With radius 1
        // and levels 0, 0, 90 the sums are 0, 90, 180 and the averages 0, 30, 60.
        const QRgb add = at(i + r + 1), drop = at(i - r);
        sum[0] += qRed(add) - qRed(drop);
        sum[1] += qGreen(add) - qGreen(drop);
        sum[2] += qBlue(add) - qBlue(drop);
    }
}

} // namespace

QSize plasmaLoadSize(const QSize &original, const QSize &item, FillMode mode)
{
    // Keeps the ratios below from dividing by zero.
    if (original.isEmpty() || item.isEmpty())
        return original;
    const qreal wr = qreal(item.width()) / original.width();
    const qreal hr = qreal(item.height()) / original.height();
    qreal ratio = 0;
    if (mode == FillMode::PreserveAspectCrop) {
        ratio = std::max(wr, hr);
    } else if (mode == FillMode::PreserveAspectFit) {
        ratio = std::min(wr, hr);
    } else {
        // Shrunk to fit the source size, never grown.
        if (item.width() < original.width())
            ratio = wr;
        // A ratio of 0 still means that no axis was too large; otherwise the smaller ratio wins so
        // that both axes fit. For 4000x3000 on 1920x1080 the ratios are 0.48 and 0.36, and 0.36 is
        // taken.
        if (item.height() < original.height() && (ratio == 0 || hr < ratio))
            ratio = hr;
    }
    if (ratio <= 0)
        return original;
    return QSize(qRound(original.width() * ratio), qRound(original.height() * ratio));
}

QImage plasmaBlur(const QImage &image)
{
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return source;
    // The blur reads beyond the edges as the edge pixels repeated. Each box
    // pass would repeat its own blurred edge instead, so the picture is
    // padded once, by all the passes' reach, and cut out afterwards.
    const auto radii = boxRadii(kPlasmaBlurDeviation);
    // With the radii 9, 9 and 10 the margin is 28 pixels on each side.
    int pad = 0;
    for (int r : radii)
        pad += r;
    const int w = source.width() + 2 * pad, h = source.height() + 2 * pad;
    QImage a(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(source.constScanLine(std::clamp(y - pad, 0, source.height() - 1)));
        auto *out = reinterpret_cast<QRgb *>(a.scanLine(y));
        for (int x = 0; x < w; ++x)
            out[x] = in[std::clamp(x - pad, 0, source.width() - 1)];
    }
    QImage b(a.size(), QImage::Format_RGB32);
    const int stride = int(b.bytesPerLine() / 4);
    // Each pass goes from a to b along the rows and back to a down the columns, so the result ends
    // in a. Both images have the same size and format, so one stride serves both.
    for (int r : radii) {
        for (int y = 0; y < h; ++y)
            boxLine(reinterpret_cast<const QRgb *>(a.constScanLine(y)), reinterpret_cast<QRgb *>(b.scanLine(y)), w, 1, r);
        for (int x = 0; x < w; ++x)
            boxLine(reinterpret_cast<const QRgb *>(b.constBits()) + x, reinterpret_cast<QRgb *>(a.bits()) + x, h,
                    stride, r);
    }
    return a.copy(pad, pad, source.width(), source.height());
}

QImage renderDesktop(const DesktopBackground &bg, const QImage &picture, const QRect &virtualScreen,
                     const QList<QRect> &monitors)
{
    QImage out(virtualScreen.size(), QImage::Format_RGB32);
    if (out.isNull())
        return out;
    out.fill(bg.primary.isValid() ? bg.primary : QColor(Qt::black));
    const QList<QRect> screens = monitors.isEmpty() ? QList<QRect>{virtualScreen} : monitors;
    // The alpha channel is kept, so the shading shows through transparent parts of the picture.
    const QImage pic = picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // On a virtual screen that starts at x -1280, the shift is +1280 and a monitor at -1280 lands
    // at the image's left edge.
    p.translate(-virtualScreen.topLeft()); // root coordinates to the image's
    switch (bg.renderer) {
    case Renderer::Mutter:
        drawMutter(p, bg, pic, virtualScreen, screens);
        break;
    // These three share one layout; they differ in the rounding that gradientChannel picks by
    // bg.renderer.
    case Renderer::GnomeDesktop:
    case Renderer::Mate:
    case Renderer::Cinnamon:
        drawGnomeBg(p, bg, pic, virtualScreen, screens);
        break;
    case Renderer::Plasma:
        drawPlasma(p, bg, pic, screens);
        break;
    }
    return out;
}

} // namespace ondrel::platform::desktop
