// SPDX-License-Identifier: MIT
// The window menu's commands, minimize tracking and the minimized start.

#include <QEvent>
#include <QWindowStateChangeEvent>

#include "dialogs/about.h"
#include "dialogs/fontopt.h"
#include "mainwin/background.h"
#include "mainwin/calendarform.h"
#include "mainwin/placement.h"
#include "mainwin/windowmenus.h"
#include "platform/windowhints.h"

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
    case CmdNationalHoliday:
        ToggleNationalHoliday(0);
        break;
    case CmdOnAllDesktops:
        ToggleOnAllDesktops(0);
        break;
    case CmdKeepBelow:
        ToggleKeepBelow(0);
        break;
    case CmdHideTaskbar:
        ToggleHideTaskbar(0);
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

// Written at once for the day message as well; the page shows the change at
// once: column colours again, since the decoration only raises colours.
void TCalendarForm::ToggleNationalHoliday(int noSave)
{
    NationalHolidayOn = NationalHolidayOn != 0 ? 0 : 1;
    m_menus->CheckMenuItem(CmdNationalHoliday, NationalHolidayOn != 0);
    if (noSave != 0)
        return;
    core::WriteToggle(m_store, core::key::kNationalHoliday, NationalHolidayOn);
    ApplyColumnColors();
    DecorateDays();
}

// The desktop-widget toggles act on the window at once and are written as
// the two above are; at start-up (noSave) a toggle that is off touches nothing.
void TCalendarForm::ToggleOnAllDesktops(int noSave)
{
    OnAllDesktopsOn = OnAllDesktopsOn != 0 ? 0 : 1;
    m_menus->CheckMenuItem(CmdOnAllDesktops, OnAllDesktopsOn != 0);
    if (noSave == 0 || OnAllDesktopsOn != 0)
        platform::SetOnAllDesktops(this, OnAllDesktopsOn != 0);
    if (noSave == 0)
        core::WriteToggle(m_store, core::key::kOnAllDesktops, OnAllDesktopsOn);
}

void TCalendarForm::ToggleKeepBelow(int noSave)
{
    KeepBelowOn = KeepBelowOn != 0 ? 0 : 1;
    m_menus->CheckMenuItem(CmdKeepBelow, KeepBelowOn != 0);
    // A translucent window stays below whatever the toggle says: other
    // windows would show through it.
    const bool below = KeepBelowOn != 0 || (m_background && m_background->translucent());
    if (noSave == 0 || below)
        platform::SetKeepBelow(this, below);
    if (noSave == 0)
        core::WriteToggle(m_store, core::key::kKeepBelow, KeepBelowOn);
}

void TCalendarForm::ToggleHideTaskbar(int noSave)
{
    HideTaskbarOn = HideTaskbarOn != 0 ? 0 : 1;
    m_menus->CheckMenuItem(CmdHideTaskbar, HideTaskbarOn != 0);
    if (noSave == 0 || HideTaskbarOn != 0)
        platform::SetSkipTaskbar(this, HideTaskbarOn != 0);
    if (noSave == 0)
        core::WriteToggle(m_store, core::key::kHideTaskbar, HideTaskbarOn);
}

// As for the two toggles of LoadSettings: each starts opposite and is
// flipped back without saving, which sets its marks and applies it. Keep
// Below first, while the native window is still to be made: Qt's xcb plugin
// makes a window anew for a later change of that flag, and what the other
// two wrote on the old one would be lost.
void TCalendarForm::loadDesktopToggles()
{
    KeepBelowOn = m_settings.KeepBelow == 0 ? 1 : 0;
    ToggleKeepBelow(1);
    OnAllDesktopsOn = m_settings.OnAllDesktops == 0 ? 1 : 0;
    ToggleOnAllDesktops(1);
    HideTaskbarOn = m_settings.HideTaskbar == 0 ? 1 : 0;
    ToggleHideTaskbar(1);
}

// A second after a move, a resize, a minimize or a restore: the placement
// and "Minimized" are kept at once, so that a broken X connection or a
// crash loses at most that last second. Only what changed is written, in
// the close's order; nothing at all when nothing changed.
void TCalendarForm::PlacementSettled()
{
    if (!isVisible() || !m_placement)
        return; // closed: the close has written everything
    const QRect g = m_placement->outer();
    const std::array<int32_t, 4> now = {g.x(), g.y(), g.width(), g.height()};
    const bool moved = IsMinimized == 0 && now != m_storedPlacement;
    if (IsMinimized != m_storedMinimized || (moved && !m_minimizedWritten)) {
        core::WriteMinimized(m_store, IsMinimized);
        m_storedMinimized = IsMinimized;
        m_minimizedWritten = true;
    }
    if (moved) {
        core::Settings placement = m_settings;
        placement.Left = g.x();
        placement.Top = g.y();
        placement.Width = g.width();
        placement.Height = g.height();
        core::SavePlacement(m_store, placement);
        m_storedPlacement = now;
    }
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

void TCalendarForm::CommitData()
{
    FormCloseQuery();
    m_storedPlacement = {m_settings.Left, m_settings.Top, m_settings.Width, m_settings.Height};
    m_storedMinimized = IsMinimized;
    m_minimizedWritten = true;
}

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
    m_storedMinimized = core::ReadMinimized(m_store) != 0 ? 1 : 0;
    RelayoutOnRestore = m_storedMinimized;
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
