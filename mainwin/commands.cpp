// SPDX-License-Identifier: MIT
// The window menu's commands, minimize tracking and the minimized start.

#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include "dialogs/about.h"
#include "dialogs/fontopt.h"
#include "mainwin/calendarform.h"
#include "mainwin/windowmenus.h"

namespace ondrel {

namespace {

constexpr int kFirstPaintWaitMs = 500; // a window manager that never maps the window doesn't hold the start-up

// Ends loop when window is exposed (after Qt has painted it).
class ExposeWatcher : public QObject {
public:
    ExposeWatcher(QWindow *window, QEventLoop *loop) : m_window(window), m_loop(loop)
    {
        window->installEventFilter(this);
    }
    ~ExposeWatcher() override { m_window->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Expose)
            m_loop->quit(); // the loop returns once this event, and its painting, is done
        return false;
    }

private:
    QWindow *m_window;
    QEventLoop *m_loop;
};

} // namespace

// Every appended command of either menu comes here; anything else passes.
void TCalendarForm::AppMessageHook(unsigned command)
{
    switch (command) {
    case CmdFontColorStyle:
        OpenFontOptions();
        break;
    case CmdMessageBeep:
        ToggleMessageBeep(0);
        break;
    case CmdShowToday:
        ToggleShowToday(0);
        break;
    case CmdAbout:
        OpenAbout();
        break;
    default:
        break;
    }
}

// Written at once: the day message reads the toggles from the file itself.
void TCalendarForm::ToggleMessageBeep(int noSave)
{
    MessageBeepOn = MessageBeepOn != 0 ? 0 : 1;
    m_menus->CheckMenuItem(CmdMessageBeep, MessageBeepOn != 0);
    if (noSave == 0)
        core::WriteToggle(m_store, core::key::kMessageBeep, MessageBeepOn);
}

void TCalendarForm::ToggleShowToday(int noSave)
{
    ShowTodayOn = ShowTodayOn != 0 ? 0 : 1;
    m_menus->CheckMenuItem(CmdShowToday, ShowTodayOn != 0);
    if (noSave == 0)
        core::WriteToggle(m_store, core::key::kShowToday, ShowTodayOn);
}

// OK or Cancel, the page is refreshed; the choices reach the file at close.
void TCalendarForm::OpenFontOptions()
{
    if (m_fontOptions)
        m_fontOptions->edit(m_settings.font);
    RefreshAll(0);
}

void TCalendarForm::OpenAbout()
{
    if (m_about)
        m_about->exec();
}

void TCalendarForm::AppMinimized() { IsMinimized = 1; }

void TCalendarForm::AppRestored()
{
    IsMinimized = 0;
    if (RelayoutOnRestore != 0) {
        Relayout();
        RelayoutOnRestore = 0;
    }
}

// Minimize and restore, whatever caused them: the window manager, either
// menu, the tray or the minimized start.
void TCalendarForm::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    const bool was = static_cast<QWindowStateChangeEvent *>(event)->oldState() & Qt::WindowMinimized;
    const bool is = windowState() & Qt::WindowMinimized;
    if (is && !was)
        AppMinimized();
    else if (was && !is)
        AppRestored();
}

void TCalendarForm::startMinimizedFirstHalf()
{
    RelayoutOnRestore = core::ReadMinimized(m_store) != 0 ? 1 : 0;
}

// A window closed minimized is shown minimized from the start (mapped
// iconic), so it never appears on the screen before its first restore, which
// finds it at its stored place.
void TCalendarForm::showAtStart()
{
    if (RelayoutOnRestore != 0) {
        showMinimized();
        return;
    }
    show();
    paintAtOnce();
}

// Shown and painted at once, before the start-up goes on to make the dialogs:
// the calendar is on the screen as soon as the window manager maps it. Qt
// paints a window when it is exposed, so this waits for that, briefly, with
// user input held back until the start-up is done.
void TCalendarForm::paintAtOnce()
{
    QWindow *handle = windowHandle();
    if (!handle || handle->isExposed())
        return;
    QEventLoop loop;
    ExposeWatcher watcher(handle, &loop);
    QTimer::singleShot(kFirstPaintWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace ondrel
