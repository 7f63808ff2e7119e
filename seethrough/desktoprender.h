// SPDX-License-Identifier: MIT
#pragma once
// Drawing a desktop background the way the desktop that owns it draws it.
// All rectangles are in device pixels on the root window.
//
// Mutter (GNOME, Budgie), per monitor: the colour, or a gradient of two
// texels stretched over the monitor with bilinear filtering (primary for
// the first quarter, then a linear blend, secondary for the last quarter);
// centered at monitor/2 - picture/2 (each halved in whole pixels); scaled
// and zoom fit one axis exactly and keep the aspect on the other (its size
// truncated), centred the same way; stretched fills the monitor; spanned
// stretches the picture over the whole screen; tiled repeats a tile
// centred on the whole screen (offset (screen - tile) / 2, truncated).
//
// The GNOME desktop library and its copies in MATE and Cinnamon (also
// Unity, GNOME Flashback), per monitor unless spanned: a gradient over each
// monitor, at pixel i of n the blend p + (s - p)(i + 1/2)/n rounded in 8
// bits (GNOME's), or worked out in 16 bits and cut to the top 8 after
// rounding (MATE's) or truncating (Cinnamon's); a picture larger than the
// monitor is cut to the monitor's size around its centre for centered and
// tiled; tiles repeat from the screen's top left; centered, scaled and
// stretched sit at (monitor - size) / 2 with sizes rounded; zoom scales by
// the larger ratio and crops around the centre; spanned fits the picture
// into the whole screen, once, over a gradient across the whole screen.
//
// Plasma, per monitor, as Qt Quick's Image in an item of the monitor's size
// over a rectangle of Color: the picture is first loaded at Qt Quick's
// source size (fitted or covering for the aspect modes, shrunk to fit the
// monitor for the others, never grown for those), then laid out by
// FillMode with centred alignment: offsets (monitor - picture) / 2
// truncated, the crop rectangle's offset rounded up. Blur, for the fitted
// and padded modes, puts a blurred covering copy of the picture behind it:
// a Gaussian of radius 32 (deviation 9.9) approximated by three box blurs
// (within 3 levels of the true Gaussian), so its pixels come near Plasma's,
// not exactly.

#include "seethrough/desktopsettings.h"

#include <QImage>
#include <QList>
#include <QRect>

namespace ondrel::platform::desktop {

// Lays bg with its picture (null for none) over an image of virtualScreen's
// size whose origin is virtualScreen's top left. monitors empty: the whole
// virtual screen is one monitor. Parts no monitor covers get bg.primary.
QImage renderDesktop(const DesktopBackground &bg, const QImage &picture,
                     const QRect &virtualScreen, const QList<QRect> &monitors);

// The size Qt Quick loads a picture of original at for an item of item's
// size (its sourceSize) under mode.
QSize plasmaLoadSize(const QSize &original, const QSize &item, FillMode mode);

// image blurred as Plasma blurs the background behind a fitted picture.
QImage plasmaBlur(const QImage &image);

} // namespace ondrel::platform::desktop
