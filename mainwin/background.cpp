// SPDX-License-Identifier: MIT
#include "mainwin/background.h"

#include "platform/wallpaper.h"
#include "platform/windowhints.h"

#include <QEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

namespace ondrel {

using platform::Backdrop;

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
    QPoint rootOrigin;
    QPoint originAt;

    QPoint currentOrigin()
    {
        const QPoint at = window->window()->geometry().topLeft();
        if (!originKnown || originAt != at) {
            rootOrigin = origin(window);
            originAt = at;
            originKnown = true;
        }
        return rootOrigin;
    }
};

namespace {

// The ratio of the device actually painted on: the backing store on screen,
// the target image when a widget is rendered into one.
qreal deviceRatio(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

// The device pixels that cover a logical rectangle, whole pixels outward.
QRect deviceRect(const QRect &logical, qreal dpr)
{
    const int left = int(std::floor(logical.x() * dpr));
    const int top = int(std::floor(logical.y() * dpr));
    const int right = int(std::ceil((logical.x() + logical.width()) * dpr));
    const int bottom = int(std::ceil((logical.y() + logical.height()) * dpr));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

SeeThroughBackground::SeeThroughBackground(QWidget *window)
    : SeeThroughBackground(window, platform::Wallpaper::instance(), &platform::windowRootOrigin)
{
}

SeeThroughBackground::SeeThroughBackground(QWidget *window, platform::Wallpaper *wallpaper, RootOrigin origin)
    : QObject(window), d(new Impl)
{
    d->window = window;
    d->wallpaper = wallpaper;
    d->origin = origin ? std::move(origin) : RootOrigin(&platform::windowRootOrigin);
    if (!window)
        return;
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

SeeThroughBackground::~SeeThroughBackground()
{
    delete d;
}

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
    connect(handle, &QWindow::screenChanged, this, [this] {
        d->originKnown = false;
        if (d->window)
            d->window->update();
    });
}

bool SeeThroughBackground::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == d->window) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Show:
        case QEvent::WinIdChange:
            d->originKnown = false;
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
    const qreal dpr = deviceRatio(painter);
    const QRect logical = region.boundingRect();
    const QRect device = deviceRect(logical, dpr);
    Backdrop backdrop;
    if (d->wallpaper) {
        backdrop = d->wallpaper->fetch(device.translated(d->currentOrigin()));
    } else {
        backdrop.colour = platform::neutralDesktopColour();
    }

    painter.save();
    painter.setClipRegion(region, Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    switch (backdrop.kind) {
    case Backdrop::Kind::Picture:
        // One picture pixel to one device pixel, placed at a whole device pixel.
        backdrop.picture.setDevicePixelRatio(dpr);
        painter.drawImage(QPointF(device.topLeft()) / dpr, backdrop.picture);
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
