// SPDX-License-Identifier: MIT
#include "platform/windowhints.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include "platform/x11.h"

namespace ondrel::platform {

namespace {

// The hints beyond Qt's flags as they go to the server: when asked for, and
// again on each new native window.
void writeAllDesktops(X11 *x, QWidget *window, bool on)
{
    x->setOnAllDesktops(window, on);
    x->setWindowStates(window, {"_NET_WM_STATE_STICKY"}, on);
}

void writeSkipTaskbar(X11 *x, QWidget *window, bool on)
{
    x->setWindowStates(window, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, on);
}

// What the program has asked of a window beyond Qt's own flags, written
// again whenever Qt gives the window a new native window: Qt's xcb plugin
// makes one anew at the show that follows a change of the stacking flags
// (the translucent background and Keep Below do that), and Qt itself writes
// only _NET_WM_ICON_NAME, and that only when it makes the window.
class HintKeeper : public QObject {
public:
    explicit HintKeeper(QWidget *window) : QObject(window), m_window(window)
    {
        setObjectName(QStringLiteral("ondrel-window-hints"));
        window->installEventFilter(this);
        watchHandle();
    }

    static HintKeeper *of(QWidget *window)
    {
        if (auto *k = window->findChild<QObject *>(QStringLiteral("ondrel-window-hints"), Qt::FindDirectChildrenOnly))
            return static_cast<HintKeeper *>(k);
        return new HintKeeper(window);
    }

    bool skipTaskbar = false;
    bool allDesktops = false;

    void applied() { m_writtenTo = currentId(); }

    void writeIconName()
    {
        X11 *x = X11::instance();
        if (x && !m_window->windowIconText().isEmpty())
            x->writeIconName(m_window, m_window->windowIconText());
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::WinIdChange:
        case QEvent::Show:
            watchHandle();
            rewriteIfNew();
            break;
        case QEvent::Expose:
            if (watched != m_window)
                rewriteIfNew();
            break;
        default:
            break;
        }
        return false;
    }

private:
    WId currentId() const
    {
        const QWindow *handle = m_window->windowHandle();
        return handle && handle->handle() ? handle->winId() : 0;
    }

    void watchHandle()
    {
        if (QWindow *handle = m_window->windowHandle(); handle && handle != m_handle) {
            handle->installEventFilter(this);
            m_handle = handle;
        }
    }

    void rewriteIfNew()
    {
        const WId id = currentId();
        if (!id || id == m_writtenTo)
            return;
        m_writtenTo = id;
        writeIconName();
        X11 *x = X11::instance();
        if (!x)
            return;
        if (skipTaskbar)
            writeSkipTaskbar(x, m_window, true);
        if (allDesktops)
            writeAllDesktops(x, m_window, true);
    }

    QWidget *m_window;
    QWindow *m_handle = nullptr;
    WId m_writtenTo = 0; // the native window that has all of it
};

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
    HintKeeper::of(window)->writeIconName();
}

// _WIN_LAYER's layers.
constexpr uint32_t kWinLayerBelow = 2;
constexpr uint32_t kWinLayerNormal = 4;
constexpr uint32_t kWinLayerAbove = 6;

// The state asked of the window manager as well, once there is a native
// window, in both the EWMH and the older GNOME words: icewm keeps a window
// that was mapped with Keep Below on below until its layer is asked back.
void writeStacking(QWidget *window, const char *state, const char *opposite, uint32_t layer, bool on)
{
    X11 *x = X11::instance();
    if (!window || !x || !x->available() || !window->window()->internalWinId())
        return;
    x->setWindowStates(window, {state}, on);
    if (on)
        x->setWindowStates(window, {opposite}, false);
    x->setWinLayer(window, on ? layer : kWinLayerNormal);
}

} // namespace

void SetKeepAbove(QWidget *window, bool on)
{
    setStackingFlag(window, Qt::WindowStaysOnTopHint, Qt::WindowStaysOnBottomHint, on);
    writeStacking(window, "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_BELOW", kWinLayerAbove, on);
}

void SetKeepBelow(QWidget *window, bool on)
{
    setStackingFlag(window, Qt::WindowStaysOnBottomHint, Qt::WindowStaysOnTopHint, on);
    writeStacking(window, "_NET_WM_STATE_BELOW", "_NET_WM_STATE_ABOVE", kWinLayerBelow, on);
}

namespace {

// Records a hint with the window, so that a new native window gets it too,
// and writes it now.
void applyHint(QWidget *window, bool HintKeeper::*hint, bool on, void (*write)(X11 *, QWidget *, bool))
{
    X11 *x = X11::instance();
    if (!window || !x)
        return;
    HintKeeper *keeper = HintKeeper::of(window);
    keeper->*hint = on;
    if (!x->available())
        return;
    window->winId();
    write(x, window, on);
    keeper->writeIconName();
    keeper->applied();
}

} // namespace

void SetOnAllDesktops(QWidget *window, bool on)
{
    applyHint(window, &HintKeeper::allDesktops, on, [](X11 *x, QWidget *w, bool set) {
        x->setOnAllDesktops(w, set);
        x->setWindowStates(w, {"_NET_WM_STATE_STICKY"}, set);
    });
}

void SetSkipTaskbar(QWidget *window, bool on)
{
    applyHint(window, &HintKeeper::skipTaskbar, on, [](X11 *x, QWidget *w, bool set) {
        x->setWindowStates(w, {"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"}, set);
    });
}

void SetTaskbarTitle(QWidget *window, const QString &title)
{
    if (!window)
        return;
    // Kept on the widget too, so a native window made later starts with it.
    window->setWindowIconText(title);
    HintKeeper::of(window)->writeIconName();
}

QString TaskbarTitle(const QWidget *window)
{
    return window ? window->windowIconText() : QString();
}

} // namespace ondrel::platform
