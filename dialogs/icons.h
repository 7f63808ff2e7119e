// SPDX-License-Identifier: MIT
#pragma once
// The program's two 32 x 32 pictures, built into the program.

#include <QIcon>
#include <QPixmap>

namespace ondrel {

QPixmap AppIconPixmap();    // the application's main icon
QPixmap WindowIconPixmap(); // the icon every window of the program carries
QIcon AppIcon();
QIcon WindowIcon();

} // namespace ondrel
