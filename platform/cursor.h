// SPDX-License-Identifier: MIT
#pragma once
// The mouse pointer in screen coordinates (QCursor underneath).

#include <QPoint>

namespace ondrel::platform {

// Where the pointer is now, in global screen pixels.
QPoint CursorPos();

// Moves the pointer to pos (global screen pixels). A platform without pointer
// warping (Wayland) leaves it where it is.
void SetCursorPos(const QPoint &pos);

} // namespace ondrel::platform
