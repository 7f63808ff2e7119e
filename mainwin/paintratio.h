// SPDX-License-Identifier: MIT
#pragma once
// The device pixel ratio a painter really paints at, shared by the
// wallpaper and the marks so that both line up with the same device pixels.

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

namespace ondrel {

// The ratio of the device actually painted on: the backing store on screen,
// the target image when a widget is rendered into one.
inline qreal PaintDeviceRatio(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QPaintDevice *device = engine && engine->paintDevice() ? engine->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

} // namespace ondrel
