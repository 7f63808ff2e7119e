// SPDX-License-Identifier: MIT
#include "dialogs/formdialog.h"

#include "dialogs/centre.h"

#include <QShowEvent>

namespace ondrel {

// Runs FormShow after QDialog's own handling of a non-spontaneous show, and offers each key to
// SwallowDialogKey before QDialog sees it.
void FormDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void FormDialog::keyPressEvent(QKeyEvent *event)
{
    if (!SwallowDialogKey(event))
        QDialog::keyPressEvent(event);
}

} // namespace ondrel
