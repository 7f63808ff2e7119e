#include "dialogs/centre.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace ondrel {

QPoint CentredPos(const QSize &screen, const QSize &outer)
{
    // C++ division truncates toward zero, as the centring rule wants.
    return {(screen.width() - outer.width()) / 2, (screen.height() - outer.height()) / 2};
}

void CentreOnScreen(QWidget *window)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!window || !screen)
        return;
    // frameGeometry() equals geometry() until the window manager has framed
    // the window; move() places the frame's top-left, so either way the
    // rectangle used here is the one that ends up centred.
    const QPoint pos = CentredPos(screen->geometry().size(), window->frameGeometry().size());
    window->move(screen->geometry().topLeft() + pos);
}

Qt::WindowFlags FixedDialogFlags()
{
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;
}

void SetFixedClient(QWidget *window, const QSize &client)
{
    window->setWindowFlags(FixedDialogFlags());
    window->setFixedSize(client);
}

} // namespace ondrel
