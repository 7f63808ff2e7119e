// SPDX-License-Identifier: MIT
#include "platform/cursor.h"

#include <QCursor>

namespace ondrel::platform {

// Reads and moves the mouse pointer by passing straight through to QCursor.
QPoint CursorPos()
{
    return QCursor::pos();
}

void SetCursorPos(const QPoint &pos)
{
    QCursor::setPos(pos);
}

} // namespace ondrel::platform
