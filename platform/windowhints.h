// SPDX-License-Identifier: MIT
#pragma once
// Window-manager hints on the window itself (X11; no-ops elsewhere).

#include <QString>

class QWidget;

namespace ondrel::platform {

// Keep-above (_NET_WM_STATE_ABOVE) for always-on-top windows.
void SetKeepAbove(QWidget *window, bool on);

// Keep-below (_NET_WM_STATE_BELOW), for the translucent fallback background
// and the desktop-widget toggle.
void SetKeepBelow(QWidget *window, bool on);

// On every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF and
// _NET_WM_STATE_STICKY), or back on the current one.
void SetOnAllDesktops(QWidget *window, bool on);

// Left out of taskbars and pagers (_NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER).
void SetSkipTaskbar(QWidget *window, bool on);

// The text a taskbar shows for the window (_NET_WM_ICON_NAME and WM_ICON_NAME
// on X11; the caption stays as it is). Kept on the widget and written again
// after each change of the window's flags above, which may make Qt create
// its native window anew.
void SetTaskbarTitle(QWidget *window, const QString &title);
QString TaskbarTitle(const QWidget *window);

} // namespace ondrel::platform
