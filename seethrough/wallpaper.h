// SPDX-License-Identifier: MIT
#pragma once
// The desktop background under a window, from the first source in a chain
// that has one: the X11 root pixmap and the desktop's own wallpaper setting
// (GNOME, Unity, Budgie, Cinnamon, MATE, KDE Plasma), in the order the
// session calls for, true translucency under a compositing manager, and
// last a solid colour.

#include <QColor>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace ondrel::platform {

// What a source gives for one area of the screen.
struct Backdrop {
    enum class Kind {
        Picture,     // picture holds the background of the area, pixel for pixel
        Translucent, // the window should let the desktop show through (ARGB)
        Solid,       // colour fills the area
    };
    Kind kind = Kind::Solid;
    QImage picture;  // Picture: exactly the area's size, Format_RGB32
    QColor colour;   // Solid: the fill; Picture: what fills parts the source lacks
    QString source;  // name of the provider that gave it
};

// The desktop colour shown where there is no picture, and around a picture
// smaller than the screen: a calm grey that black text stays readable on.
QColor neutralDesktopColour();

// One source of the desktop background. Areas are in root-window coordinates
// and device pixels (the X server's own units).
class WallpaperProvider {
public:
    virtual ~WallpaperProvider();

    // Short stable name ("root-pixmap", "gnome", "cinnamon", "mate", "kde",
    // "translucent", "solid").
    virtual QString name() const = 0;

    // Fills out with the background of area. Returns false when this source
    // has nothing at the moment (the chain then asks the next one). A Picture
    // must be exactly area.size(). Never throws.
    virtual bool fetch(const QRect &area, Backdrop &out) = 0;

    // Asks to be told when what fetch gives may have changed. Called at most
    // once, before any fetch; a source that cannot tell ignores it.
    virtual void watch(std::function<void()> changed);
};

using WallpaperChain = std::vector<std::unique_ptr<WallpaperProvider>>;

// Facts about the session that the chain's order and the last two
// providers decide by; the real ones come from sessionFacts() and, for the
// desktop's colour, from the desktop-setting provider.
struct SessionFacts {
    bool wayland = false;                        // positions unknown, wallpaper unreadable
    // The desktop paints its wallpaper from its own settings (GNOME, Unity,
    // Budgie, Cinnamon, MATE, KDE Plasma, known from XDG_CURRENT_DESKTOP):
    // a root pixmap there is a leftover of another program.
    bool wallpaperInSettings = false;
    std::function<bool()> compositing;           // a compositing manager runs
    std::function<std::optional<QColor>()> desktopColour; // the desktop's own colour, if known
};
SessionFacts sessionFacts();

// True translucency: available on Wayland, and on X11 while a compositing
// manager owns _NET_WM_CM_S<screen>.
std::unique_ptr<WallpaperProvider> makeTranslucentProvider(SessionFacts facts);

// Always available: the desktop's colour if known, else neutralDesktopColour().
std::unique_ptr<WallpaperProvider> makeSolidProvider(SessionFacts facts);

// The X11 root pixmap (_XROOTPMAP_ID, else ESETROOT_PMAP_ID). Has nothing
// without an X connection or a valid pixmap. fallback fills what the pixmap
// does not cover.
std::unique_ptr<WallpaperProvider> makeRootPixmapProvider(std::function<QColor()> fallback);

// The wallpaper the desktop paints itself from its settings:
// makeDesktopSettingProvider() in seethrough/wallpaper_desktop.h.

// The chain in its order: rootPixmap, desktopSetting, translucency, solid
// colour. Where the facts say the wallpaper lives in the settings,
// desktopSetting comes first, and a root pixmap is taken only when the
// settings have nothing or when it shows what they show (then it is the
// desktop's own drawing, exact where ours may differ by a level); one that
// shows something else is a leftover. On Wayland the first two are left
// out: a window's place on the screen is unknown there, so no picture could
// line up.
WallpaperChain buildWallpaperChain(const SessionFacts &facts,
                                   std::unique_ptr<WallpaperProvider> rootPixmap,
                                   std::unique_ptr<WallpaperProvider> desktopSetting);

// buildWallpaperChain on the real providers and sessionFacts(), the
// desktop's colour taken from the desktop-setting provider.
WallpaperChain defaultWallpaperChain();

// The origin of window's client area on the root window in device pixels.
// On X11 the X server is asked about the window itself, so a reparenting
// window manager's frame does not shift it; elsewhere Qt's idea of it.
QPoint windowRootOrigin(const QWidget *window);

// Converts raw ZPixmap rows as the X server sends them to an RGB32 image.
// bitsPerPixel 8, 16, 24 or 32; masks as in the pixmap's visual; stride is
// bytes per row; lsbFirst is the server's image byte order. Returns a null
// image for a format it cannot read.
QImage imageFromZPixmap(const uchar *data, int width, int height, int stride,
                        int bitsPerPixel, bool lsbFirst,
                        quint32 redMask, quint32 greenMask, quint32 blueMask);

// The chain as one service. changed() is emitted whenever a source reports
// that the wallpaper may have changed.
class Wallpaper : public QObject {
    Q_OBJECT
public:
    explicit Wallpaper(WallpaperChain chain, QObject *parent = nullptr);
    ~Wallpaper() override;

    // The application-wide service on defaultWallpaperChain(), made at first
    // use as a child of the application object, which owns it. Null without
    // an application object.
    static Wallpaper *instance();

    // The background of area from the first provider that has one. When every
    // provider fails (an empty chain), a Solid of neutralDesktopColour().
    Backdrop fetch(const QRect &area);

signals:
    void changed();

private:
    WallpaperChain m_chain;
};

} // namespace ondrel::platform
