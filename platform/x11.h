// SPDX-License-Identifier: MIT
#pragma once
// The program's one room for the X server: the connection Qt opened, the
// default screen, atoms (each interned once), a window's origin on the root,
// the compositing manager and the system tray followed by their selections'
// events, changes of the root's properties, the pixels of a root pixmap,
// window-manager states, frame extents and the icon name. Built on xcb (x11.cpp) or as a null twin
// (x11_null.cpp) that answers "no X server" everywhere; CMake picks one.

#include <QByteArray>
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

struct xcb_connection_t;
struct xcb_screen_t;
class QWidget;

namespace ondrel::platform {

class X11 : public QObject {
    Q_OBJECT
public:
    // The application's instance, made at first use as a child of the
    // application object, which owns it. Null without a QGuiApplication.
    static X11 *instance();

    ~X11() override;

    // Whether the application runs on an X server (Qt's xcb platform).
    bool available() const;
    // Qt's connection, the default screen's number and root window. Null
    // and 0 when not available.
    xcb_connection_t *connection() const;
    xcb_screen_t *screen() const;
    int screenNumber() const;
    uint32_t root() const;

    // The atom named name, asked of the server at the first call and kept.
    // 0 when not available or when the server refuses.
    uint32_t atom(const char *name);

    // Where the top left of window's area lies on the root window, in device
    // pixels: the X server is asked about the top-level window itself (so a
    // reparenting window manager's frame does not shift it) and window's
    // offset in it is added. Without X, Qt's own idea of it.
    QPoint rootOrigin(const QWidget *window);

    // window's client area on the root window in device pixels, asked of the
    // server; nullopt when not available or the window has no native window.
    std::optional<QRect> clientRect(const QWidget *window);

    // A compositing manager owns _NET_WM_CM_S<screen>. Known from the
    // selection's events (XFixes), not asked per call.
    bool compositing() const;
    // An XEmbed system tray owns _NET_SYSTEM_TRAY_S<screen>; followed the same way.
    bool trayManager() const;

    // Starts reporting changes of the root window's properties through
    // rootPropertyChanged. Adds to the events Qt selects on the root.
    void watchRootProperties();

    // The pixmap a PIXMAP property of the root window names (a wallpaper
    // setter's _XROOTPMAP_ID); 0 when it is unset, of another type, or not
    // available.
    uint32_t rootPixmapProperty(uint32_t property);

    struct PixmapGeometry {
        QSize size;
        int depth = 0;
    };
    // The size and depth of pixmap; nullopt when the id names no pixmap
    // (one freed long ago) or not available.
    std::optional<PixmapGeometry> pixmapGeometry(uint32_t pixmap);

    struct PixelFormat {
        int bitsPerPixel = 0;
        quint32 red = 0, green = 0, blue = 0; // channel masks
    };
    // How a pixmap of depth holds its pixels on the default screen: bits per
    // pixel from the server's formats, masks from a TrueColor visual of that
    // depth (the root's first), else the usual layouts of 15, 16, 24, 30 and
    // 32 bits. nullopt when the server has no such depth.
    std::optional<PixelFormat> pixelFormat(int depth);

    // The bytes of part of pixmap in Z format, rows one after another, as
    // the server sent them; they live as long as the object.
    struct ZPixmapBytes {
        const uchar *data = nullptr;
        int length = 0;
        bool lsbFirst = true; // the server's image byte order
        std::shared_ptr<void> held;
    };
    // nullopt when the server refuses (part outside pixmap, pixmap gone) or
    // not available.
    std::optional<ZPixmapBytes> zPixmapBytes(uint32_t pixmap, const QRect &part);

    // Window-manager states (_NET_WM_STATE_* names) added or removed: a
    // request to the window manager while it manages the window (shown,
    // minimized included), else the window's own property, which Qt keeps
    // when it maps the window.
    void setWindowStates(QWidget *window, const QList<QByteArray> &states, bool on);
    // The window's layer in the older GNOME hints (_WIN_LAYER: 2 below, 4
    // normal, 6 above), asked of a window manager that lists them in
    // _WIN_PROTOCOLS while it manages the window; nothing otherwise. icewm
    // keeps a window mapped with _NET_WM_STATE_BELOW below until told so.
    void setWinLayer(QWidget *window, uint32_t layer);
    // On every desktop (_NET_WM_DESKTOP 0xFFFFFFFF) or on the current one.
    void setOnAllDesktops(QWidget *window, bool on);

    // The frame the window manager puts around window, in device pixels
    // (_NET_FRAME_EXTENTS); nullopt when it has told none.
    std::optional<QMargins> frameExtents(const QWidget *window);
    // Before window is first shown: asks the window manager for the frame it
    // will give window (_NET_REQUEST_FRAME_EXTENTS) and returns at once; the
    // answer is the window's _NET_FRAME_EXTENTS, announced by
    // windowPropertyChanged. Creates the native window. False, nothing
    // asked, without a window manager that can answer.
    bool requestFrameExtents(QWidget *window);

    // Writes title as _NET_WM_ICON_NAME and WM_ICON_NAME (UTF-8) of window's
    // native window, if it has one.
    void writeIconName(QWidget *window, const QString &title);

signals:
    // A property of the root window changed (or was deleted).
    void rootPropertyChanged(quint32 atom);
    void compositingChanged(bool running);
    // A tray manager appeared (true: also a new one replacing the last) or went.
    void trayManagerChanged(bool present);
    // A property of one of the program's own windows changed.
    void windowPropertyChanged(quint32 window, quint32 atom);

private:
    explicit X11(QObject *parent);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrel::platform
