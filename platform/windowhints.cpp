// SPDX-License-Identifier: MIT
#include "platform/windowhints.h"

#include <cstdlib>
#include <cstring>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include "platform/config.h"

#if ONDREL_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace ondrel::platform {

namespace {

// QWidget::setWindowFlags on a visible window hides it (it re-parents), so a
// shown window gets the flag on its QWindow, which Qt's xcb plugin turns into
// a _NET_WM_STATE request to the window manager; the widget's own flags are
// brought in line without touching the native window.
void setStackingFlag(QWidget *window, Qt::WindowType flag, Qt::WindowType opposite, bool on)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(flag, on);
    if (on)
        flags.setFlag(opposite, false);
    if (flags == window->windowFlags())
        return;
    QWindow *handle = window->windowHandle();
    if (window->isVisible() && handle) {
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
}

#if ONDREL_HAVE_XCB
xcb_atom_t internAtom(xcb_connection_t *c, const char *name)
{
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookie, nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

// Qt writes the icon name only when it creates the native window, so a later
// change is written here. Both properties carry UTF-8: the title is Japanese.
void writeIconName(QWidget *window, const QString &title)
{
    auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Other platforms still answer the interface, with no connection.
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c || QGuiApplication::platformName() != QLatin1String("xcb")
        || !window->testAttribute(Qt::WA_WState_Created))
        return;
    const auto id = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const QByteArray bytes = title.toUtf8();
    for (const char *name : {"_NET_WM_ICON_NAME", "WM_ICON_NAME"}) {
        const xcb_atom_t property = internAtom(c, name);
        if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE)
            continue;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, property, utf8, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.constData());
    }
    xcb_flush(c);
}
#endif

} // namespace

void SetKeepAbove(QWidget *window, bool on)
{
    setStackingFlag(window, Qt::WindowStaysOnTopHint, Qt::WindowStaysOnBottomHint, on);
}

void SetKeepBelow(QWidget *window, bool on)
{
    setStackingFlag(window, Qt::WindowStaysOnBottomHint, Qt::WindowStaysOnTopHint, on);
}

void SetTaskbarTitle(QWidget *window, const QString &title)
{
    if (!window)
        return;
    // Kept on the widget too, so a native window made later starts with it.
    window->setWindowIconText(title);
#if ONDREL_HAVE_XCB
    writeIconName(window, title);
#endif
}

QString TaskbarTitle(const QWidget *window)
{
    return window ? window->windowIconText() : QString();
}

} // namespace ondrel::platform
