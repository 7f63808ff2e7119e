// SPDX-License-Identifier: MIT
#include "dialogs/icons.h"

#include <QImage>

// The pictures are built from XPM text that resources/draw_icons.py writes
// beside the PNG and SVG files it draws (the same pixels): Qt reads XPM
// without its image readers, whose first use looks through every image
// format plugin, which would cost each start a millisecond for two 32 x 32
// pictures. The SVG files are for installing under share/icons.
#include "resources/icons/pictures.h"

namespace ondrel {

QPixmap AppIconPixmap()
{
    return QPixmap::fromImage(QImage(kAppIconXpm));
}

QPixmap WindowIconPixmap()
{
    return QPixmap::fromImage(QImage(kWindowIconXpm));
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
