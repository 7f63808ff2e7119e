// SPDX-License-Identifier: MIT
#pragma once
// Window-manager hints on the window itself (X11; no-ops elsewhere).

#include <QString>

class QWidget;

namespace ondrel::platform {

// Keep-above (_NET_WM_STATE_ABOVE) for always-on-top windows.
void SetKeepAbove(QWidget *window, bool on);

// Keep-below (_NET_WM_STATE_BELOW), for the translucent fallback background.
void SetKeepBelow(QWidget *window, bool on);

// The text a taskbar shows for the window (_NET_WM_ICON_NAME and WM_ICON_NAME
// on X11; the caption stays as it is).
void SetTaskbarTitle(QWidget *window, const QString &title);
QString TaskbarTitle(const QWidget *window);

} // namespace ondrel::platform
