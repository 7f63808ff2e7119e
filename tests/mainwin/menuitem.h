// SPDX-License-Identifier: MIT
#pragma once
// Finds an appended window-menu item by the command id it carries.

#include <QAction>
#include <QMenu>

namespace ondrel::test {

// The item whose data() is id, or null; the standard items carry no id.
inline QAction *MenuItem(const QMenu *menu, unsigned id)
{
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->data().isValid() && a->data().toUInt() == id)
            return a;
    return nullptr;
}

} // namespace ondrel::test
