// SPDX-License-Identifier: MIT
// Each desktop's placement rules, checked pixel by pixel against a second
// rendering of the same rule written here as a per-pixel formula: which
// picture pixel, or which shade of the colour, each screen pixel shows.
// Modes that copy pixels 1:1 are checked on noise, exactly; modes that scale
// on a picture of flat blocks, exactly wherever a pixel's source point lies
// clear of a block's edge (filtering there differs between desktops).

#include "seethrough/desktoprender.h"

#include <QtTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <variant>

using namespace ondrel::platform::desktop;

Q_DECLARE_METATYPE(ondrel::platform::desktop::Renderer)
Q_DECLARE_METATYPE(ondrel::platform::desktop::Placement)
Q_DECLARE_METATYPE(ondrel::platform::desktop::FillMode)
Q_DECLARE_METATYPE(ondrel::platform::desktop::Shading)

namespace {

constexpr int kBlock = 6; // side of a block of the scaled-mode picture

QImage noise(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 s = seed * 2654435761u + 1;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            image.setPixel(x, y, 0xff000000u | (s & 0xffffffu));
        }
    }
    return image;
}

QImage blocks(int columns, int rows)
{
    QImage image(columns * kBlock, rows * kBlock, QImage::Format_RGB32);
    const QImage colours = noise(columns, rows, 99);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours.pixel(x / kBlock, y / kBlock));
    return image;
}

// One axis of where a screen pixel's centre lands in the picture.
constexpr double kBilinear = 0.55; // a bilinear filter reaches half a picture pixel, and a little for rounding

struct Axis {
    double at;                 // picture coordinate
    bool exact;                // 1:1 on this axis: no filtering
    double margin = kBilinear; // picture pixels a filter may reach across
};
struct Sample { Axis u, v; };
struct Colour { QColor primary, secondary; int i = 0, n = 1; Renderer renderer = Renderer::Mutter; Shading shading = Shading::Solid; };
struct Skip {};
using Want = std::variant<Sample, Colour, Skip>;
using Rule = std::function<Want(int x, int y)>;

int floorDiv(int a, int b) { return int(std::floor(double(a) / b)); }
int mod(int a, int b) { return a - floorDiv(a, b) * b; }

// To the nearest whole number; both neighbours where x lies on a tie.
std::pair<long long, long long> nearest(double x)
{
    const double f = std::floor(x);
    if (std::abs(x - f - 0.5) < 1e-6)
        return {(long long)f, (long long)f + 1};
    const long long r = (long long)std::floor(x + 0.5);
    return {r, r};
}

// Down to a whole number of units; both neighbours where x lies on a step.
std::pair<long long, long long> down(double x, double unit)
{
    const double q = x / unit, f = std::floor(q + 1e-9);
    if (std::abs(q - f) * unit < 1e-6)
        return {(long long)f - 1, (long long)f};
    return {(long long)std::floor(q), (long long)std::floor(q)};
}

// The shade the colour rules give, as [lo, hi] per channel: equal unless the
// exact value falls on a rounding step, where either neighbour is right.
std::array<std::pair<int, int>, 3> shadeWanted(const Colour &c)
{
    const int p[3] = {c.primary.red(), c.primary.green(), c.primary.blue()};
    const int s[3] = {c.secondary.red(), c.secondary.green(), c.secondary.blue()};
    std::array<std::pair<int, int>, 3> out;
    for (int k = 0; k < 3; ++k) {
        if (c.shading == Shading::Solid) {
            out[size_t(k)] = {p[k], p[k]};
            continue;
        }
        const double centre = (c.i + 0.5) / c.n;
        std::pair<long long, long long> v;
        switch (c.renderer) {
        case Renderer::Mutter: // two texels at 1/4 and 3/4, blended between, to the nearest
            v = nearest(p[k] + (s[k] - p[k]) * std::clamp((centre - 0.25) * 2, 0.0, 1.0));
            break;
        case Renderer::Mate: { // 16 bits a channel, to the nearest 16-bit step, then the top 8 bits
            const auto wide = nearest(257.0 * p[k] + 257.0 * (s[k] - p[k]) * centre);
            v = {wide.first / 256, wide.second / 256};
            break;
        }
        case Renderer::Cinnamon: // 16 bits a channel, truncated to the top 8 bits
            v = down(257.0 * p[k] + 257.0 * (s[k] - p[k]) * centre, 256);
            break;
        default: // 8 bits, to the nearest
            v = nearest(p[k] + (s[k] - p[k]) * centre);
            break;
        }
        out[size_t(k)] = {int(v.first), int(v.second)};
    }
    return out;
}

bool clearOfEdges(const Axis &a, int limit)
{
    if (a.at < 0 || a.at >= limit)
        return false;
    if (a.exact)
        return true;
    const double inBlock = a.at - std::floor(a.at / kBlock) * kBlock;
    return inBlock >= a.margin && kBlock - inBlock >= a.margin && a.at >= a.margin && limit - a.at >= a.margin;
}

// Compares the rendering with the rule; returns the share of screen pixels
// the rule cares about, and fails the test at the first difference.
double compare(const QImage &out, const QImage &picture, const QRect &screen, const Rule &rule)
{
    int cared = 0;
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const int rx = x + screen.x(), ry = y + screen.y();
            const Want want = rule(rx, ry);
            const QRgb got = out.pixel(x, y);
            if (const auto *c = std::get_if<Colour>(&want)) {
                const auto w = shadeWanted(*c);
                const int g[3] = {qRed(got), qGreen(got), qBlue(got)};
                for (int k = 0; k < 3; ++k) {
                    if (g[k] < w[size_t(k)].first || g[k] > w[size_t(k)].second) {
                        qWarning("pixel %d,%d is %06x, the colour rule gives %d..%d in channel %d", rx, ry,
                                 got & 0xffffff, w[size_t(k)].first, w[size_t(k)].second, k);
                        return -1;
                    }
                }
                ++cared;
            } else if (const auto *s = std::get_if<Sample>(&want)) {
                if (!clearOfEdges(s->u, picture.width()) || !clearOfEdges(s->v, picture.height()))
                    continue;
                const QRgb wanted = picture.pixel(int(std::floor(s->u.at)), int(std::floor(s->v.at)));
                if ((got & 0xffffff) != (wanted & 0xffffff)) {
                    qWarning("pixel %d,%d is %06x, the rule gives picture pixel %.2f,%.2f = %06x", rx, ry,
                             got & 0xffffff, s->u.at, s->v.at, wanted & 0xffffff);
                    return -1;
                }
                ++cared;
            }
        }
    }
    return double(cared) / (out.width() * out.height());
}

// A pixel inside rect (real) at least a pixel from its border, mapped
// linearly onto the picture's source rectangle.
Want scaledInto(int x, int y, const QRectF &target, const QRectF &source, double margin = kBilinear)
{
    const double cx = x + 0.5, cy = y + 0.5;
    if (cx < target.left() || cx >= target.right() || cy < target.top() || cy >= target.bottom())
        return Skip{}; // the caller decides what lies outside
    if (cx < target.left() + 1 || cx > target.right() - 1 || cy < target.top() + 1 || cy > target.bottom() - 1)
        return Skip{};
    const double u = source.x() + (cx - target.x()) * source.width() / target.width();
    const double v = source.y() + (cy - target.y()) * source.height() / target.height();
    return Sample{{u, false, margin}, {v, false, margin}};
}

bool inside(const QRectF &r, int x, int y)
{
    return x + 0.5 >= r.left() && x + 0.5 < r.right() && y + 0.5 >= r.top() && y + 0.5 < r.bottom();
}

const QRect kMonitor(0, 0, 80, 50);
const QList<QRect> kTwo = {QRect(0, 0, 80, 50), QRect(80, 10, 60, 40)}; // the second lower; a strip above it is no monitor's
const QColor kPrimary(0x20, 0x60, 0xa0), kSecondary(0xe0, 0x90, 0x10);

struct Case {
    DesktopBackground bg;
    QImage picture;
    QList<QRect> monitors;
    Rule rule;
    double least; // share of pixels the rule must cover: the check is not vacuous
};

QRect unite(const QList<QRect> &monitors)
{
    QRect all;
    for (const QRect &m : monitors)
        all |= m;
    return all;
}

const QRect *monitorAt(const QList<QRect> &monitors, int x, int y)
{
    for (const QRect &m : monitors)
        if (m.contains(x, y))
            return &m;
    return nullptr;
}

DesktopBackground background(Renderer renderer, Placement placement, Shading shading = Shading::Solid)
{
    DesktopBackground bg;
    bg.renderer = renderer;
    bg.placement = placement;
    bg.shading = shading;
    bg.primary = kPrimary;
    bg.secondary = kSecondary;
    return bg;
}

// The colour the rules give at x, y over area (a monitor, or the whole screen).
Colour shadeOf(const DesktopBackground &bg, const QRect &area, int x, int y)
{
    Colour c{bg.primary, bg.secondary};
    c.shading = bg.shading;
    c.renderer = bg.renderer;
    const bool across = bg.shading == Shading::Horizontal;
    c.i = across ? x - area.x() : y - area.y();
    c.n = across ? area.width() : area.height();
    return c;
}

// Mutter: per monitor; a picture over the monitor's shade.
Case mutter(Placement placement, const QImage &picture, const QList<QRect> &monitors, Shading shading, double least)
{
    const DesktopBackground bg = background(Renderer::Mutter, placement, shading);
    const QRect screen = unite(monitors);
    const int tw = picture.width(), th = picture.height();
    Rule rule = [=](int x, int y) -> Want {
        const QRect *m = monitorAt(monitors, x, y);
        if (!m)
            return Colour{bg.primary, bg.primary};
        const Colour shade = shadeOf(bg, *m, x, y);
        QRectF area;
        switch (placement) {
        case Placement::None:
            return shade;
        case Placement::Tiled: { // one tile centred on the whole screen, repeated
            const int ax = screen.x() + (screen.width() - tw) / 2, ay = screen.y() + (screen.height() - th) / 2;
            return Sample{{double(mod(x - ax, tw)) + 0.5, true}, {double(mod(y - ay, th)) + 0.5, true}};
        }
        case Placement::Centered: {
            const int ox = m->x() + m->width() / 2 - tw / 2, oy = m->y() + m->height() / 2 - th / 2;
            if (x < ox || y < oy || x >= ox + tw || y >= oy + th)
                return shade;
            return Sample{{x - ox + 0.5, true}, {y - oy + 0.5, true}};
        }
        case Placement::Stretched: area = *m; break;
        case Placement::Spanned: area = screen; break;
        case Placement::Scaled:
        case Placement::Zoom: {
            // The axis whose ratio is chosen is filled; the other keeps the aspect, whole pixels down.
            const bool widthRules = (placement == Placement::Zoom) == (m->width() * th > m->height() * tw);
            const int w = widthRules ? m->width() : tw * m->height() / th;
            const int h = widthRules ? th * m->width() / tw : m->height();
            area = QRectF(m->x() + m->width() / 2 - w / 2, m->y() + m->height() / 2 - h / 2, w, h);
            break;
        }
        }
        if (!inside(area, x, y))
            return shade;
        return scaledInto(x, y, area, QRectF(0, 0, tw, th));
    };
    return {bg, picture, monitors, rule, least};
}

// The GNOME desktop library and its copies: shades per monitor (spanned:
// over the whole screen), pictures per monitor.
Case gnomeBg(Renderer renderer, Placement placement, const QImage &picture, const QList<QRect> &monitors,
             Shading shading, double least)
{
    const DesktopBackground bg = background(renderer, placement, shading);
    const QRect screen = unite(monitors);
    const int tw = picture.width(), th = picture.height();
    Rule rule = [=](int x, int y) -> Want {
        // Tiles and a spanned picture cover the whole screen, parts outside the monitors too.
        const bool whole = placement == Placement::Spanned || placement == Placement::Tiled;
        const QRect *m = monitorAt(monitors, x, y);
        if (!m && !whole)
            return Colour{bg.primary, bg.primary};
        const QRect area = placement == Placement::Spanned || !m ? screen : *m;
        const Colour shade = placement == Placement::Spanned ? shadeOf(bg, screen, x, y)
                             : m ? shadeOf(bg, *m, x, y) : Colour{bg.primary, bg.primary};
        // centered and tiled cut a picture as large as the monitor to its size, around the middle
        const QRect &last = monitors.last();
        auto cut = [&](const QSize &room) {
            const bool fits = tw < room.width() && th < room.height();
            const int w = fits ? tw : std::min(tw, room.width()), h = fits ? th : std::min(th, room.height());
            return QRect((tw - w) / 2, (th - h) / 2, w, h);
        };
        switch (placement) {
        case Placement::None:
            return shade;
        case Placement::Tiled: { // from the screen's top left, the last monitor's cut
            const QRect c = cut(last.size());
            return Sample{{double(c.x() + mod(x - screen.x(), c.width())) + 0.5, true},
                          {double(c.y() + mod(y - screen.y(), c.height())) + 0.5, true}};
        }
        case Placement::Centered: {
            const QRect c = cut(m->size());
            const int ox = m->x() + (m->width() - c.width()) / 2, oy = m->y() + (m->height() - c.height()) / 2;
            if (x < ox || y < oy || x >= ox + c.width() || y >= oy + c.height())
                return shade;
            return Sample{{double(c.x() + x - ox) + 0.5, true}, {double(c.y() + y - oy) + 0.5, true}};
        }
        case Placement::Stretched:
            return scaledInto(x, y, *m, QRectF(0, 0, tw, th));
        case Placement::Zoom: {
            const double f = std::max(double(m->width()) / tw, double(m->height()) / th);
            const int ww = int(tw * f + 0.5), wh = int(th * f + 0.5);
            const QRectF r(m->x() - (ww - m->width()) / 2, m->y() - (wh - m->height()) / 2, tw * f, th * f);
            return scaledInto(x, y, r, QRectF(0, 0, tw, th));
        }
        case Placement::Scaled:
        case Placement::Spanned: {
            const double f = std::min(double(area.width()) / tw, double(area.height()) / th);
            const int w = int(tw * f + 0.5), h = int(th * f + 0.5);
            const QRectF r(area.x() + (area.width() - w) / 2, area.y() + (area.height() - h) / 2, w, h);
            if (!inside(r, x, y))
                return shade;
            return scaledInto(x, y, r, QRectF(0, 0, tw, th));
        }
        }
        return Skip{};
    };
    return {bg, picture, monitors, rule, least};
}

// Plasma: Qt Quick's Image in an item the monitor's size over Color.
Case plasma(FillMode mode, const QImage &picture, const QSize &loaded, double least)
{
    DesktopBackground bg = background(Renderer::Plasma, Placement::Zoom);
    bg.fillMode = mode;
    const QRect m = kMonitor;
    const double W = m.width(), H = m.height(), tw = picture.width(), th = picture.height();
    const double lw = loaded.width(), lh = loaded.height();
    const double sx = tw / lw, sy = th / lh; // picture pixels per loaded pixel
    const bool asLoaded = loaded == picture.size();
    // Shrinking at load averages over a picture pixel per loaded one.
    const double shrink = std::max(sx, sy);
    const double margin = shrink <= 1 ? kBilinear : shrink / 2 + kBilinear;
    Rule rule = [=](int x, int y) -> Want {
        const Colour colour{bg.primary, bg.primary};
        // loaded coordinates to the picture's
        auto along = [&](double at, double scale, bool exactHere) { return Axis{at * scale, exactHere && asLoaded, margin}; };
        switch (mode) {
        case FillMode::Stretch:
            return scaledInto(x, y, m, QRectF(0, 0, tw, th), margin);
        case FillMode::PreserveAspectFit: {
            const bool byWidth = W / lw <= H / lh;
            const double pw = byWidth ? W : lw * H / lh, ph = byWidth ? lh * W / lw : H;
            const QRectF r(std::trunc((W - pw) / 2), std::trunc((H - ph) / 2), pw, ph);
            if (!inside(r, x, y))
                return colour;
            return scaledInto(x, y, r, QRectF(0, 0, tw, th), margin);
        }
        case FillMode::PreserveAspectCrop: {
            // the middle of the loaded picture, its offset rounded up
            const bool cropRows = W / lw > H / lh;
            const double kept = cropRows ? std::floor(H / (W / lw)) : std::floor(W / (H / lh));
            const QRectF src = cropRows ? QRectF(0, std::ceil((lh - kept) / 2), lw, kept)
                                        : QRectF(std::ceil((lw - kept) / 2), 0, kept, lh);
            return scaledInto(x, y, m, QRectF(src.x() * sx, src.y() * sy, src.width() * sx, src.height() * sy),
                              margin);
        }
        case FillMode::Tile: {
            const int ox = int(std::trunc((W - lw) / 2)), oy = int(std::trunc((H - lh) / 2));
            return Sample{along(mod(x - ox, int(lw)) + 0.5, sx, true), along(mod(y - oy, int(lh)) + 0.5, sy, true)};
        }
        case FillMode::TileVertically: { // stretched across, tiled down
            const int oy = int(std::trunc((H - lh) / 2));
            if (x < 1 || x >= W - 1)
                return Skip{};
            return Sample{Axis{(x + 0.5) * tw / W, false, margin}, along(mod(y - oy, int(lh)) + 0.5, sy, true)};
        }
        case FillMode::TileHorizontally: { // tiled across, stretched down
            const int ox = int(std::trunc((W - lw) / 2));
            if (y < 1 || y >= H - 1)
                return Skip{};
            return Sample{along(mod(x - ox, int(lw)) + 0.5, sx, true), Axis{(y + 0.5) * th / H, false, margin}};
        }
        case FillMode::Pad: {
            const int ox = int(std::trunc((W - lw) / 2)), oy = int(std::trunc((H - lh) / 2));
            if (x < ox || y < oy || x >= ox + lw || y >= oy + lh)
                return colour;
            return Sample{along(x - ox + 0.5, sx, true), along(y - oy + 0.5, sy, true)};
        }
        }
        return Skip{};
    };
    return {bg, picture, {m}, rule, least};
}

} // namespace

Q_DECLARE_METATYPE(Case)

class TestDesktopRender : public QObject {
    Q_OBJECT
private slots:
    void modes_data();
    void modes();
    void plasmaLoadSizes_data();
    void plasmaLoadSizes();
    void blurIsNearGaussian();
    void blurFillsOnlyTheBars();
    void pictureWithAlphaOverTheColour();
};

void TestDesktopRender::modes_data()
{
    QTest::addColumn<Case>("c");
    const QImage odd = noise(27, 17, 1);  // smaller than a monitor, odd sides: halving shows
    const QImage big = noise(95, 61, 2);  // larger than a monitor
    const QImage block = blocks(5, 4);    // 30 x 24, 1.25 : 1 against a monitor's 1.6 : 1
    const QImage uneven = block.copy(0, 0, 30, 23); // scaled to cover, one pixel too many to halve
    const QList<QRect> one = {kMonitor};
    using P = Placement;
    using S = Shading;
    using R = Renderer;

    QTest::newRow("mutter none: the colour") << mutter(P::None, odd, one, S::Solid, 1.0);
    QTest::newRow("mutter none: vertical gradient") << mutter(P::None, QImage(), one, S::Vertical, 1.0);
    QTest::newRow("mutter none: horizontal gradient, two monitors") << mutter(P::None, QImage(), kTwo, S::Horizontal, 1.0);
    QTest::newRow("mutter tiled: a tile centred on the screen") << mutter(P::Tiled, odd, one, S::Solid, 1.0);
    QTest::newRow("mutter tiled: centred on both monitors together") << mutter(P::Tiled, odd, kTwo, S::Solid, 1.0);
    QTest::newRow("mutter tiled: a tile larger than the screen") << mutter(P::Tiled, big, one, S::Solid, 1.0);
    QTest::newRow("mutter centered over a gradient") << mutter(P::Centered, odd, kTwo, S::Vertical, 1.0);
    QTest::newRow("mutter centered, cropped") << mutter(P::Centered, big, one, S::Solid, 1.0);
    QTest::newRow("mutter scaled") << mutter(P::Scaled, block, one, S::Horizontal, 0.5);
    QTest::newRow("mutter scaled, two monitors") << mutter(P::Scaled, block, kTwo, S::Solid, 0.4);
    QTest::newRow("mutter zoom") << mutter(P::Zoom, block, one, S::Solid, 0.4);
    QTest::newRow("mutter stretched") << mutter(P::Stretched, block, kTwo, S::Solid, 0.3);
    QTest::newRow("mutter spanned: stretched over the whole screen") << mutter(P::Spanned, block, kTwo, S::Solid, 0.3);

    QTest::newRow("GNOME library vertical gradient") << gnomeBg(R::GnomeDesktop, P::None, QImage(), kTwo, S::Vertical, 1.0);
    QTest::newRow("GNOME library tiled: from the screen's top left") << gnomeBg(R::GnomeDesktop, P::Tiled, odd, kTwo, S::Solid, 1.0);
    QTest::newRow("GNOME library tiled: a large tile cut to the monitor") << gnomeBg(R::GnomeDesktop, P::Tiled, big, one, S::Solid, 1.0);
    QTest::newRow("GNOME library centered over a gradient") << gnomeBg(R::GnomeDesktop, P::Centered, odd, kTwo, S::Horizontal, 1.0);
    QTest::newRow("GNOME library centered, cut") << gnomeBg(R::GnomeDesktop, P::Centered, big, one, S::Solid, 1.0);
    QTest::newRow("GNOME library scaled") << gnomeBg(R::GnomeDesktop, P::Scaled, block, kTwo, S::Vertical, 0.5);
    QTest::newRow("GNOME library stretched") << gnomeBg(R::GnomeDesktop, P::Stretched, block, one, S::Solid, 0.3);
    QTest::newRow("GNOME library zoom") << gnomeBg(R::GnomeDesktop, P::Zoom, block, kTwo, S::Solid, 0.3);
    QTest::newRow("GNOME library zoom, an odd overflow") << gnomeBg(R::GnomeDesktop, P::Zoom, uneven, one, S::Solid, 0.3);
    QTest::newRow("GNOME library spanned: fitted once over the screen") << gnomeBg(R::GnomeDesktop, P::Spanned, block, kTwo, S::Vertical, 0.4);
    QTest::newRow("MATE's vertical gradient") << gnomeBg(R::Mate, P::None, QImage(), kTwo, S::Vertical, 1.0);
    QTest::newRow("MATE's horizontal gradient") << gnomeBg(R::Mate, P::None, QImage(), kTwo, S::Horizontal, 1.0);
    // Rounding in 16 bits moves a level only now and then: a long gradient shows it.
    QTest::newRow("MATE's long gradient") << gnomeBg(R::Mate, P::None, QImage(), {QRect(0, 0, 1280, 2)}, S::Horizontal, 1.0);
    QTest::newRow("MATE's tiles") << gnomeBg(R::Mate, P::Tiled, odd, kTwo, S::Solid, 1.0);
    QTest::newRow("Cinnamon's vertical gradient") << gnomeBg(R::Cinnamon, P::None, QImage(), kTwo, S::Vertical, 1.0);
    QTest::newRow("Cinnamon's horizontal gradient") << gnomeBg(R::Cinnamon, P::Centered, odd, one, S::Horizontal, 1.0);
    QTest::newRow("Cinnamon's spanned over a gradient") << gnomeBg(R::Cinnamon, P::Spanned, block, kTwo, S::Horizontal, 0.4);

    using F = FillMode;
    const QImage wide = blocks(8, 3); // 48 x 18, 2.67 : 1 against the monitor's 1.6 : 1
    QTest::newRow("plasma 0 stretch") << plasma(F::Stretch, block, block.size(), 0.2);
    QTest::newRow("plasma 1 fit") << plasma(F::PreserveAspectFit, wide, QSize(80, 30), 0.4);
    QTest::newRow("plasma 1 fit, tall") << plasma(F::PreserveAspectFit, block, QSize(63, 50), 0.3);
    QTest::newRow("plasma 2 crop") << plasma(F::PreserveAspectCrop, wide, QSize(133, 50), 0.2);
    QTest::newRow("plasma 2 crop, tall") << plasma(F::PreserveAspectCrop, block, QSize(80, 64), 0.2);
    QTest::newRow("plasma 2 crop, an odd overflow") << plasma(F::PreserveAspectCrop, uneven, QSize(80, 61), 0.2);
    QTest::newRow("plasma 3 tile, centred") << plasma(F::Tile, odd, odd.size(), 1.0);
    QTest::newRow("plasma 3 tile, shrunk to the monitor") << plasma(F::Tile, blocks(20, 5), QSize(80, 20), 0.2);
    QTest::newRow("plasma 4 tile vertically") << plasma(F::TileVertically, block, block.size(), 0.3);
    QTest::newRow("plasma 5 tile horizontally") << plasma(F::TileHorizontally, block, block.size(), 0.3);
    QTest::newRow("plasma 6 pad") << plasma(F::Pad, odd, odd.size(), 1.0);
}

void TestDesktopRender::modes()
{
    QFETCH(Case, c);
    const QRect screen = unite(c.monitors);
    const QImage out = renderDesktop(c.bg, c.picture, screen, c.monitors);
    QCOMPARE(out.size(), screen.size());
    const double share = compare(out, c.picture, screen, c.rule);
    QVERIFY2(share >= 0, "a pixel differs from the rule");
    QVERIFY2(share >= c.least, qPrintable(QString("only %1 of the pixels were checked").arg(share)));
}

void TestDesktopRender::plasmaLoadSizes_data()
{
    QTest::addColumn<QSize>("original");
    QTest::addColumn<FillMode>("mode");
    QTest::addColumn<QSize>("loaded");
    QTest::newRow("fit grows") << QSize(400, 200) << FillMode::PreserveAspectFit << QSize(1280, 640);
    QTest::newRow("crop grows to cover") << QSize(400, 200) << FillMode::PreserveAspectCrop << QSize(1600, 800);
    QTest::newRow("fit shrinks") << QSize(3840, 2160) << FillMode::PreserveAspectFit << QSize(1280, 720);
    QTest::newRow("tile never grows") << QSize(400, 300) << FillMode::Tile << QSize(400, 300);
    QTest::newRow("tile wider than the screen") << QSize(2560, 400) << FillMode::Tile << QSize(1280, 200);
    QTest::newRow("pad larger both ways: the tighter") << QSize(2000, 2000) << FillMode::Pad << QSize(800, 800);
    QTest::newRow("stretch of a small picture") << QSize(64, 64) << FillMode::Stretch << QSize(64, 64);
}

void TestDesktopRender::plasmaLoadSizes()
{
    QFETCH(QSize, original);
    QFETCH(FillMode, mode);
    QFETCH(QSize, loaded);
    QCOMPARE(plasmaLoadSize(original, QSize(1280, 800), mode), loaded);
}

void TestDesktopRender::blurIsNearGaussian()
{
    // The blur against a true Gaussian of deviation 9.9 (radius 32), edges extended.
    const QImage image = blocks(12, 8);
    const QImage blurred = plasmaBlur(image);
    QCOMPARE(blurred.size(), image.size());
    const double sigma = 33 / 3.3333;
    const int reach = int(std::ceil(3.5 * sigma));
    std::vector<double> kernel(size_t(2 * reach + 1));
    double sum = 0;
    for (int i = -reach; i <= reach; ++i)
        sum += kernel[size_t(i + reach)] = std::exp(-i * i / (2 * sigma * sigma));
    auto pass = [&](const std::vector<double> &in, int w, int h, bool across) {
        std::vector<double> out(in.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double acc = 0;
                for (int i = -reach; i <= reach; ++i) {
                    const int xx = across ? std::clamp(x + i, 0, w - 1) : x;
                    const int yy = across ? y : std::clamp(y + i, 0, h - 1);
                    acc += kernel[size_t(i + reach)] * in[size_t(yy * w + xx)];
                }
                out[size_t(y * w + x)] = acc / sum;
            }
        return out;
    };
    double worst = 0, total = 0;
    for (int channel = 0; channel < 3; ++channel) {
        std::vector<double> plane(size_t(image.width() * image.height()));
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = image.pixel(x, y);
                plane[size_t(y * image.width() + x)] = channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
            }
        const auto ref = pass(pass(plane, image.width(), image.height(), true), image.width(), image.height(), false);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb c = blurred.pixel(x, y);
                const int got = channel == 0 ? qRed(c) : channel == 1 ? qGreen(c) : qBlue(c);
                const double d = std::abs(got - ref[size_t(y * image.width() + x)]);
                worst = std::max(worst, d);
                total += d;
            }
    }
    const double mean = total / (3.0 * image.width() * image.height());
    qInfo("blur against a Gaussian: mean difference %.2f levels, largest %.1f", mean, worst);
    QVERIFY2(mean < 1 && worst < 5, qPrintable(QString("mean %1, largest %2").arg(mean).arg(worst)));
}

void TestDesktopRender::blurFillsOnlyTheBars()
{
    // Fit leaves bars above and below a wide picture: with Blur they show
    // the blurred cover of the picture, the picture itself stays sharp.
    DesktopBackground bg;
    bg.renderer = Renderer::Plasma;
    bg.fillMode = FillMode::Pad;
    bg.primary = bg.secondary = QColor(Qt::black);
    const QImage picture = noise(40, 20, 5);
    const QImage plain = renderDesktop(bg, picture, kMonitor, {kMonitor});
    bg.blur = true;
    const QImage blurred = renderDesktop(bg, picture, kMonitor, {kMonitor});
    const QRect padded(20, 15, 40, 20);
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) {
            if (padded.contains(x, y)) {
                QCOMPARE(blurred.pixel(x, y), picture.pixel(x - 20, y - 15));
            } else {
                QCOMPARE(plain.pixel(x, y), qRgb(0, 0, 0));
                QVERIFY(blurred.pixel(x, y) != qRgb(0, 0, 0)); // noise blurred is mid-grey, never black
            }
        }
    // With a mode that covers the screen there are no bars to blur.
    bg.fillMode = FillMode::Stretch;
    bg.blur = false;
    const QImage stretched = renderDesktop(bg, picture, kMonitor, {kMonitor});
    bg.blur = true;
    QCOMPARE(renderDesktop(bg, picture, kMonitor, {kMonitor}), stretched);
}

void TestDesktopRender::pictureWithAlphaOverTheColour()
{
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    picture.setPixel(1, 1, qRgba(255, 0, 0, 255));
    DesktopBackground bg;
    bg.renderer = Renderer::Mutter;
    bg.placement = Placement::Centered;
    bg.primary = bg.secondary = QColor(0, 0, 255);
    const QImage out = renderDesktop(bg, picture, QRect(0, 0, 8, 8), {});
    QCOMPARE(out.pixel(0, 0), qRgb(0, 0, 255));
    QCOMPARE(out.pixel(2, 2), qRgb(0, 0, 255)); // transparent picture pixel: the colour
    QCOMPARE(out.pixel(3, 3), qRgb(255, 0, 0));
}

QTEST_GUILESS_MAIN(TestDesktopRender)
#include "tst_desktoprender.moc"
