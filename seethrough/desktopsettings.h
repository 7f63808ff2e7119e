// SPDX-License-Identifier: MIT
#pragma once
// What a desktop's own settings say about its background: which desktop
// family runs, and the reading of GNOME-style settings listings (GNOME,
// Unity, Budgie, Cinnamon, MATE) and of Plasma's desktop applet file. Plain
// functions over text, so they are tested without a desktop.

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>

#include "platform/gvariant.h"

#include <optional>

namespace ondrel::platform::desktop {

// The desktops that paint their wallpaper from their own settings, and
// whose settings they keep it in.
enum class Family {
    None,          // unknown here: the root pixmap, if any, is the wallpaper
    Gnome,         // gnome-shell (GNOME, GNOME-Classic): org.gnome.desktop.background, drawn by mutter
    Budgie,        // budgie-wm: the same settings, drawn by mutter's background code
    GnomeFlashback,// org.gnome.desktop.background, drawn by the GNOME desktop library
    Unity,         // the same
    Cinnamon,      // org.cinnamon.desktop.background, drawn by the Cinnamon desktop library
    Mate,          // org.mate.background, drawn by the MATE desktop library
    Plasma,        // plasma-org.kde.plasma.desktop-appletsrc, drawn by Qt Quick
};

// The family named by XDG_CURRENT_DESKTOP's value (a colon-separated list,
// most specific first): the first name known here wins. None for an empty
// or unknown list.
Family familyFromCurrentDesktop(const QString &names);

// Whose drawing rules a family's background follows.
enum class Renderer {
    Mutter,       // GNOME's compositor: tiles centred on the screen, spanned stretched
    // The background code GNOME's relatives share (tiles from the top left,
    // spanned fitted), each copy rounding its gradients its own way:
    GnomeDesktop, // GNOME's desktop library (Unity, GNOME Flashback)
    Mate,         // MATE's copy
    Cinnamon,     // Cinnamon's copy
    Plasma,       // Qt Quick's Image in Plasma's image wallpaper
};
Renderer rendererOf(Family family);

// How a picture is laid on each monitor: GNOME's picture-options, shared by
// Cinnamon and MATE.
enum class Placement { None, Tiled, Centered, Scaled, Stretched, Zoom, Spanned };

// Plasma's FillMode, Qt Quick's Image.FillMode values.
enum class FillMode {
    Stretch = 0,
    PreserveAspectFit = 1,
    PreserveAspectCrop = 2,
    Tile = 3,
    TileVertically = 4,
    TileHorizontally = 5,
    Pad = 6,
};

// How the colour behind the picture is shaded.
enum class Shading { Solid, Horizontal, Vertical };

// One desktop background as its settings describe it.
struct DesktopBackground {
    Renderer renderer = Renderer::Mutter;
    QString file;                 // local path of the picture; empty for none
    Placement placement = Placement::Zoom;
    FillMode fillMode = FillMode::PreserveAspectCrop;
    Shading shading = Shading::Solid;
    QColor primary = Qt::black;   // the colour, or where a gradient starts (left, top)
    QColor secondary = Qt::black; // where a gradient ends (right, bottom)
    bool blur = false;            // Plasma: a blurred copy of the picture behind a fitted or padded one
};

// A GNOME picture-options value ("wallpaper" is GNOME's word for tiled).
// Unknown text gives Zoom, GNOME's default.
Placement placementFromGnome(const QString &option);

// A color-shading-type value: GNOME's and Cinnamon's "horizontal" and
// "vertical", MATE's "horizontal-gradient" and "vertical-gradient".
// Anything else is Solid.
Shading shadingFromGnome(const QString &type);

// A Plasma FillMode number; missing or unknown gives PreserveAspectCrop,
// Plasma's default.
FillMode fillModeFromPlasma(int fillMode);

// A colour as GNOME stores it: "#rrggbb", "#rgb", or a name. Invalid when unreadable.
QColor gnomeColour(const QString &text);

// The schemas a family's background lives in, for `gsettings
// list-recursively` and `gsettings monitor`; empty for Plasma and None.
QString backgroundSchema(Family family);

// True when the family switches to picture-uri-dark under a dark colour
// scheme (org.gnome.desktop.interface color-scheme 'prefer-dark').
bool followsColourScheme(Family family);

// From the output of `gsettings list-recursively` of the family's schema.
// dark selects picture-uri-dark when that is set. A picture that is no
// local file gives an empty file. nullopt when the listing holds no key of
// the schema (schema not installed), or when the desktop says it does not
// draw a background (MATE's draw-background false).
std::optional<DesktopBackground> gsettingsBackground(Family family, const QString &listing, bool dark);

// True when `gsettings get org.gnome.desktop.interface color-scheme`
// printed prefer-dark.
bool prefersDark(const QString &printed);

// From the text of plasma-org.kde.plasma.desktop-appletsrc: the image of the
// desktop containment on the lowest screen. nullopt when no image wallpaper
// is configured. The file may name a wallpaper package (a folder).
std::optional<DesktopBackground> plasmaBackground(const QString &appletsrc);

// A file as such, or the best image of a Plasma wallpaper package
// (contents/images/<w>x<h>.<ext>, the one nearest screen). Empty if none.
QString resolvePictureFile(const QString &path, const QSize &screen);

// The still picture a GNOME background XML shows first: of the sizes it
// offers, the smallest that covers screen, else the largest. Empty if none.
QString slideshowFirstFile(const QByteArray &xml, const QSize &screen);

} // namespace ondrel::platform::desktop
