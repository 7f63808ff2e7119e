// SPDX-License-Identifier: MIT
#pragma once
// Helpers for driving modal dialogs from inside their own event loops.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <string>

#include "core/sjis.h"

namespace testing {

// Runs f once the next modal loop is running (the dialog is shown by then).
inline void whileShown(std::function<void()> f)
{
    QTimer::singleShot(0, qApp, std::move(f));
}

// Waits for the next message box, notes what it says and presses its button,
// so a test never hangs on a box it did not expect.
struct MessageBoxCatcher {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool ownerStillOpen = false; // the dialog behind the box was visible

    void arm(QWidget *owner = nullptr, int tries = 500)
    {
        QPointer<QWidget> watched(owner);
        QTimer::singleShot(10, qApp, [this, tries, watched] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box) {
                if (tries > 0)
                    arm(watched, tries - 1);
                return;
            }
            seen = true;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            ownerStillOpen = watched && watched->isVisible();
            box->done(QMessageBox::Ok);
        });
    }
};

// A box sized to its text: at the designed top-left, at least the designed size.
inline bool placedAt(const QWidget *w, const QRect &designed)
{
    return w->pos() == designed.topLeft() && w->width() >= designed.width()
        && w->height() >= designed.height();
}

// INI text as the file holds it, from UTF-8.
inline std::string cp932(const std::string &utf8)
{
    return ondrel::core::sjis::fromUtf8(utf8);
}

} // namespace testing
