// The window menu's commands, minimize tracking and the minimized start.

#include <QEvent>
#include <QWindowStateChangeEvent>

#include "dialogs/about.h"
#include "dialogs/fontopt.h"
#include "mainwin/calendarform.h"
#include "mainwin/windowmenus.h"

namespace ondrel {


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
    if (TFontOptionForm *options = fontOptionForm())
        options->edit(m_settings.font);
    RefreshAll(0);
}

void TCalendarForm::OpenAbout()
{
    if (TAboutForm *about = aboutForm())
        about->exec();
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
// finds it at its stored place. A shown window is painted when the window
// manager maps it, by the event loop the start-up returns to.
void TCalendarForm::showAtStart()
{
    if (RelayoutOnRestore != 0) {
        showMinimized();
        return;
    }
    show();
}

} // namespace ondrel
