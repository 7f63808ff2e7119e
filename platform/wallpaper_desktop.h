// SPDX-License-Identifier: MIT
#pragma once
// Reading and rendering the wallpaper that GNOME or KDE Plasma paint
// themselves. Split out of the provider so it can be tested from text.

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <optional>

namespace ondrel::platform {

// The desktop's own background colour where its settings tell one (GNOME's
// primary-color, Plasma's Color); nullopt elsewhere. Cached after the first
// read; refreshed when the desktop provider sees a change.
std::optional<QColor> desktopBackgroundColour();

namespace desktop {

// How a picture is laid on each monitor, after GNOME's picture-options.
enum class Placement { None, Tiled, Centered, Scaled, Stretched, Zoom, Spanned };

// A GNOME picture-options value ("wallpaper" is GNOME's word for tiled).
// Unknown text gives Zoom, GNOME's default.
Placement placementFromGnome(const QString &option);

// A Plasma FillMode number (Qt Quick's Image.FillMode). Missing or unknown
// gives Zoom (PreserveAspectCrop, Plasma's default).
Placement placementFromPlasma(int fillMode);

// The text of a GVariant string as gsettings prints it ('…' or "…", with
// backslash escapes). nullopt when printed is no string.
std::optional<QString> gvariantString(const QString &printed);

// A colour as GNOME stores it: "#rrggbb", "#rgb", or a name. Invalid when unreadable.
QColor gnomeColour(const QString &text);

struct DesktopPicture {
    QString file;        // local path, empty for none
    Placement placement = Placement::Zoom;
    QColor colour;       // shown around and instead of the picture; invalid if unknown
};

// From the output of `gsettings list-recursively org.gnome.desktop.background`;
// dark selects picture-uri-dark when that is set. A picture-uri that is no
// local file gives an empty file.
DesktopPicture gnomePicture(const QString &listing, bool dark);

// From the text of plasma-org.kde.plasma.desktop-appletsrc: the image of the
// desktop containment on the lowest screen. nullopt when no image wallpaper
// is configured. The file may name a wallpaper package (a folder).
std::optional<DesktopPicture> plasmaPicture(const QString &appletsrc);

// A file as such, or the best image of a Plasma wallpaper package
// (contents/images/<w>x<h>.<ext>, the one nearest screen). Empty if none.
QString resolvePictureFile(const QString &path, const QSize &screen);

// The first still picture named by a GNOME slideshow XML; empty if none.
QString slideshowFirstFile(const QByteArray &xml);

// Lays picture on each monitor (Spanned: once over the whole virtual
// screen) into an image of virtualScreen's size whose origin is
// virtualScreen's top left. Rects in device pixels. colour fills the rest
// (neutral when invalid).
QImage renderDesktop(const QImage &picture, Placement placement, const QColor &colour,
                     const QRect &virtualScreen, const QList<QRect> &monitors);

} // namespace desktop
} // namespace ondrel::platform
