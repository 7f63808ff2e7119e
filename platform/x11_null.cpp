// SPDX-License-Identifier: MIT
// The X11 room where the program is built without xcb: no X server, so
// every question gets the answer of a desktop without one.
#include "platform/x11.h"

#include <QGuiApplication>
#include <QWidget>

namespace ondrel::platform {

// Gives each member of X11 a fixed answer that needs no server: null or 0 for handles, false for
// states, nullopt for measurements, and no effect for requests. None of the signals is emitted
// here, so a caller must not wait for one. Only rootOrigin works something out, from Qt's own
// geometry.
struct X11::Impl {};

X11::X11(QObject *parent) : QObject(parent), d(std::make_unique<Impl>()) {}
// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it.
X11::~X11() = default;

bool X11::available() const { return false; }
xcb_connection_t *X11::connection() const { return nullptr; }
xcb_screen_t *X11::screen() const { return nullptr; }
int X11::screenNumber() const { return 0; }
uint32_t X11::root() const { return 0; }
uint32_t X11::atom(const char *) { return 0; }

QPoint X11::rootOrigin(const QWidget *window)
{
    if (!window)
        return {};
    // mapToGlobal answers in device-independent pixels, so the point is scaled by the window's
    // ratio and rounded: (100, 51) at 1.5 becomes (150, 77).
    return (QPointF(window->mapToGlobal(QPoint(0, 0))) * window->devicePixelRatioF()).toPoint();
}

std::optional<QRect> X11::clientRect(const QWidget *) { return std::nullopt; }
bool X11::compositing() const { return false; }
bool X11::trayManager() const { return false; }
void X11::watchRootProperties() {}
uint32_t X11::rootPixmapProperty(uint32_t) { return 0; }
std::optional<X11::PixmapGeometry> X11::pixmapGeometry(uint32_t) { return std::nullopt; }
std::optional<X11::PixelFormat> X11::pixelFormat(int) { return std::nullopt; }
std::optional<X11::ZPixmapBytes> X11::zPixmapBytes(uint32_t, const QRect &) { return std::nullopt; }
void X11::setWindowStates(QWidget *, const QList<QByteArray> &, bool) {}
void X11::setWinLayer(QWidget *, uint32_t) {}
void X11::setOnAllDesktops(QWidget *, bool) {}
std::optional<QMargins> X11::frameExtents(const QWidget *) { return std::nullopt; }
bool X11::requestFrameExtents(QWidget *) { return false; }
void X11::writeIconName(QWidget *, const QString &) {}

} // namespace ondrel::platform
