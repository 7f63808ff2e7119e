#include "platform/windowhints.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/x11.h"

namespace ondrel::platform {

namespace {

void rewriteIconName(QWidget *window)
{
    if (X11 *x = X11::instance(); x && !window->windowIconText().isEmpty())
        x->writeIconName(window, window->windowIconText());
}

// QWidget::setWindowFlags on a visible window hides it (it re-parents), so a
// window with a native one gets the flag on its QWindow, which Qt's xcb
// plugin turns into a _NET_WM_STATE request (or property) for the window
// manager; the widget's own flags are brought in line without touching the
// native window.
void setStackingFlag(QWidget *window, Qt::WindowType flag, Qt::WindowType opposite, bool on)
{
    if (!window)
        return;
    Qt::WindowFlags flags = window->windowFlags();
    flags.setFlag(flag, on);
    if (on)
        flags.setFlag(opposite, false);
    if (flags == window->windowFlags())
        return;
    QWindow *handle = window->windowHandle();
    if (handle && window->testAttribute(Qt::WA_WState_Created)) {
        window->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window->setWindowFlags(flags);
    }
    rewriteIconName(window);
}

// Writes the icon name again whenever Qt gives the window a new native
// window (a change of flags or attributes may), since Qt itself writes only
// _NET_WM_ICON_NAME, and that only when it creates the window.
class IconNameKeeper : public QObject {
public:
    explicit IconNameKeeper(QWidget *window) : QObject(window)
    {
        setObjectName(QStringLiteral("ondrel-icon-name"));
        window->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)
            rewriteIconName(static_cast<QWidget *>(watched));
        return false;
    }
};

} // namespace

void SetKeepAbove(QWidget *window, bool on)
{
    setStackingFlag(window, Qt::WindowStaysOnTopHint, Qt::WindowStaysOnBottomHint, on);
}

void SetKeepBelow(QWidget *window, bool on)
{
    setStackingFlag(window, Qt::WindowStaysOnBottomHint, Qt::WindowStaysOnTopHint, on);
}

void SetOnAllDesktops(QWidget *window, bool on)
{
    X11 *x = X11::instance();
    if (!window || !x)
        return;
    window->winId();
    x->setOnAllDesktops(window, on);
    x->setWindowStates(window, {"_NET_WM_STATE_STICKY"}, on);
    rewriteIconName(window);
}

void SetSkipTaskbar(QWidget *window, bool on)
{
    X11 *x = X11::instance();
    if (!window || !x)
        return;
    window->winId();
    x->setWindowStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, on);
    rewriteIconName(window);
}

void SetTaskbarTitle(QWidget *window, const QString &title)
{
    if (!window)
        return;
    // Kept on the widget too, so a native window made later starts with it.
    window->setWindowIconText(title);
    if (!window->findChild<QObject *>(QStringLiteral("ondrel-icon-name"), Qt::FindDirectChildrenOnly))
        new IconNameKeeper(window);
    if (X11 *x = X11::instance())
        x->writeIconName(window, title);
}

QString TaskbarTitle(const QWidget *window)
{
    return window ? window->windowIconText() : QString();
}

} // namespace ondrel::platform
