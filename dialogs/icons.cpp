// SPDX-License-Identifier: MIT
#include "dialogs/icons.h"

// The pictures are embedded from resources/ondrel.qrc. The SVG twins are for
// installing under share/icons; the windows use the 32 x 32 pictures as drawn.

// Outside any namespace, as Q_INIT_RESOURCE requires.
static void initOndrelResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(ondrel);
        return true;
    }();
    (void)done;
}

namespace ondrel {

QPixmap AppIconPixmap()
{
    initOndrelResources();
    return QPixmap(QStringLiteral(":/ondrel/icons/ondrel-app.png"));
}

QPixmap WindowIconPixmap()
{
    initOndrelResources();
    return QPixmap(QStringLiteral(":/ondrel/icons/ondrel-window.png"));
}

QIcon AppIcon()
{
    return QIcon(AppIconPixmap());
}

QIcon WindowIcon()
{
    return QIcon(WindowIconPixmap());
}

} // namespace ondrel
