// SPDX-License-Identifier: MIT
// What both X11 twins share: one instance per application object.
#include "platform/x11.h"

#include <QGuiApplication>

namespace ondrel::platform {

X11 *X11::instance()
{
    QGuiApplication *app = qGuiApp;
    if (!app)
        return nullptr;
    if (auto *x = app->findChild<X11 *>(QString(), Qt::FindDirectChildrenOnly))
        return x;
    return new X11(app);
}

} // namespace ondrel::platform
