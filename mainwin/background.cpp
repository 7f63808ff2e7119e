// SPDX-License-Identifier: MIT
#include "mainwin/background.h"

#include "mainwin/paintratio.h"
#include "seethrough/wallpaper.h"
#include "platform/windowhints.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace ondrel {

using platform::Backdrop;

namespace {

// After the window is mapped, restored or exposed its frame may still be
// on its way (a window manager's iconify animation moves it without telling
// the client): the origin is asked again this often, this many times.
constexpr int kSettleIntervalMs = 50;
constexpr int kSettleChecks = 10;

} // namespace

struct SeeThroughBackground::Impl {
    QPointer<QWidget> window;
    QPointer<platform::Wallpaper> wallpaper;
    RootOrigin origin;
    bool translucent = false;
    bool screenWatched = false;
    // The window's origin in root coordinates, asked of the X server once and
    // kept until the window moves: the clock's repaint every second then
    // needs no round trip. Qt's own idea of the position is kept with it, so
    // any change Qt learns of drops it even without a move event.
    bool originKnown = false;
    bool originEverKnown = false;
    QPoint rootOrigin;
    QPoint originAt;
    QTimer settle;
    int settleLeft = 0;
    bool exposed = false; // an expose while already exposed (a window moved off it) moves nothing

    // Asks the origin again; a change repaints all of the window, since
    // what was painted before it lies at the old place.
    void refreshOrigin()
    {
        const QPoint now = origin(window);
        const bool moved = originEverKnown && now != rootOrigin;
        rootOrigin = now;
        originAt = window->window()->geometry().topLeft();
        originKnown = originEverKnown = true;
        if (moved)
            window->update();
    }

    QPoint currentOrigin()
    {
        const QPoint at = window->window()->geometry().topLeft();
        if (!originKnown || originAt != at)
            refreshOrigin();
        return rootOrigin;
    }

    // The window was mapped, restored or exposed: the origin is asked at the
    // next paint and a few times more while the frame may still move.
    void reconsider()
    {
        originKnown = false;
        settleLeft = kSettleChecks;
        settle.start();
    }
};

namespace {

constexpr int kBandRows = 64; // device rows Qt copies on the calling thread
constexpr int kMaxRootSide = 32767; // X11 coordinates are 16-bit

// The device pixels that cover a logical rectangle, whole pixels outward.
QRect deviceRect(const QRect &logical, qreal dpr)
{
    const int left = int(std::floor(logical.x() * dpr));
    const int top = int(std::floor(logical.y() * dpr));
    const int right = int(std::ceil((logical.x() + logical.width()) * dpr));
    const int bottom = int(std::ceil((logical.y() + logical.height()) * dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// The logical pixels that touch a device rectangle, whole pixels outward.
QRect logicalRect(const QRect &device, qreal dpr)
{
    const int left = int(std::floor(device.x() / dpr));
    const int top = int(std::floor(device.y() / dpr));
    const int right = int(std::ceil((device.x() + device.width()) / dpr));
    const int bottom = int(std::ceil((device.y() + device.height()) / dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

// Every screen in device pixels on the root, as one bounding rectangle. Qt
// keeps a screen's corner where the root has it and scales only its size.
QRect desktopDeviceBounds()
{
    QRect bounds;
    for (const QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        bounds |= QRect(g.topLeft(), (QSizeF(g.size()) * s->devicePixelRatio()).toSize());
    }
    return bounds.isEmpty() ? QRect(0, 0, kMaxRootSide, kMaxRootSide) : bounds;
}

} // namespace

SeeThroughBackground::SeeThroughBackground(QWidget *window)
    : SeeThroughBackground(window, platform::Wallpaper::instance(), &platform::windowRootOrigin)
{
}

SeeThroughBackground::SeeThroughBackground(QWidget *window, platform::Wallpaper *wallpaper, RootOrigin origin)
    : QObject(window), d(std::make_unique<Impl>())
{
    d->window = window;
    d->wallpaper = wallpaper;
    d->origin = origin ? std::move(origin) : RootOrigin(&platform::windowRootOrigin);
    if (!window)
        return;
    d->settle.setInterval(kSettleIntervalMs);
    connect(&d->settle, &QTimer::timeout, this, [this] {
        if (--d->settleLeft <= 0)
            d->settle.stop();
        if (d->window && d->window->isVisible() && !d->window->isMinimized())
            d->refreshOrigin();
    });
    // An ARGB visual is chosen when the native window is made, so
    // translucency is decided once, before that; a later change of source
    // to translucency paints its solid colour instead.
    const bool created = window->testAttribute(Qt::WA_WState_Created);
    if (wallpaper && !created && wallpaper->fetch(QRect(0, 0, 1, 1)).kind == Backdrop::Kind::Translucent) {
        window->setAttribute(Qt::WA_TranslucentBackground);
        d->translucent = true;
    } else {
        window->setAttribute(Qt::WA_OpaquePaintEvent); // the wallpaper covers every repaint
    }
    window->installEventFilter(this);
    if (wallpaper) {
        connect(wallpaper, &platform::Wallpaper::changed, this, [this] {
            if (d->window)
                d->window->update(); // all of it: a part left with the old picture would be a seam
        });
    }
    if (created)
        watchScreen();
}

SeeThroughBackground::~SeeThroughBackground() = default;

bool SeeThroughBackground::translucent() const
{
    return d->translucent;
}

void SeeThroughBackground::watchScreen()
{
    QWindow *handle = d->window ? d->window->windowHandle() : nullptr;
    if (d->screenWatched || !handle)
        return;
    d->screenWatched = true;
    handle->installEventFilter(this); // its expose events
    connect(handle, &QWindow::screenChanged, this, [this] {
        d->originKnown = false;
        if (d->window)
            d->window->update();
    });
}

bool SeeThroughBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Expose && d->window && watched == d->window->windowHandle()) {
        const bool exposed = d->window->windowHandle()->isExposed();
        if (exposed && !d->exposed)
            d->reconsider();
        d->exposed = exposed;
        return false;
    }
    if (watched == d->window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::WinIdChange:
            d->originKnown = false;
            break;
        case QEvent::Show:
        case QEvent::WindowStateChange:
            d->reconsider();
            break;
        default:
            break;
        }
        switch (event->type()) {
        case QEvent::Move:
            d->window->update(); // the wallpaper under all of it has changed
            break;
        case QEvent::Show:
            watchScreen();
            if (d->translucent)
                platform::SetKeepBelow(d->window, true); // other windows must not show through
            d->window->update();
            break;
        case QEvent::WinIdChange:
            d->screenWatched = false;
            d->exposed = false; // a new native window starts unseen
            watchScreen();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void SeeThroughBackground::paint(QPainter &painter, const QRegion &region)
{
    if (region.isEmpty() || !d->window)
        return;
    const qreal dpr = PaintDeviceRatio(painter);
    const QPoint origin = d->currentOrigin();
    // Only what lies on the screens can be seen, so nothing beyond them is
    // asked for or painted: a window manager that sizes the window far past
    // the desktop must not make the picture as large.
    const QRect device = deviceRect(region.boundingRect(), dpr)
                             .intersected(desktopDeviceBounds().translated(-origin));
    if (device.isEmpty())
        return;
    const QRect logical = logicalRect(device, dpr);
    Backdrop backdrop;
    if (d->wallpaper) {
        backdrop = d->wallpaper->fetch(device.translated(origin));
    } else {
        backdrop.colour = platform::neutralDesktopColour();
    }

    painter.save();
    painter.setClipRegion(region.intersected(logical), Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    switch (backdrop.kind) {
    case Backdrop::Kind::Picture:
        // One picture pixel to one device pixel, placed at a whole device
        // pixel; in bands that Qt copies on this thread, since handing a tall
        // copy to its worker threads costs more CPU than the copy.
        backdrop.picture.setDevicePixelRatio(dpr);
        for (int y = 0; y < backdrop.picture.height(); y += kBandRows) {
            const int rows = std::min(kBandRows, backdrop.picture.height() - y);
            painter.drawImage(QPointF(device.left(), device.top() + y) / dpr, backdrop.picture,
                              QRectF(0, y, backdrop.picture.width(), rows));
        }
        break;
    case Backdrop::Kind::Translucent:
        painter.fillRect(logical, d->translucent ? QColor(Qt::transparent) : backdrop.colour);
        break;
    case Backdrop::Kind::Solid:
        painter.fillRect(logical, backdrop.colour.isValid() ? backdrop.colour : platform::neutralDesktopColour());
        break;
    }
    painter.restore();
}

} // namespace ondrel
