// SPDX-License-Identifier: MIT
// The window menu's commands, minimize tracking and the minimized start.

#include <QEvent>
#include <QTimer>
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
    case CmdAbout:
        OpenAbout();
        break;
    case CmdCalendars:
        OpenCalendars();
        break;
    case CmdExportCalendar:
        OpenExportCalendar();
        break;
    case CmdImportCalendar:
        OpenImportCalendar();
        break;
    case CmdSync:
        OpenSync();
        break;
    case CmdSyncNow:
        SyncNow();
        break;
    default:
        Toggle(command, ToggleSave::Write);
        break;
    }
}

// The menu toggles. Each is written at once: the day message reads them from
// the file itself. At start-up the desktop-widget ones come first, Keep Below
// before the other two, while the native window is still to be made: Qt's
// xcb plugin makes a window anew for a later change of that flag, and what
// the other two wrote on the old one would be lost.
const TCalendarForm::ToggleRow TCalendarForm::kToggles[] = {
    {CmdKeepBelow, &TCalendarForm::KeepBelowOn, &core::Settings::KeepBelow, core::key::kKeepBelow,
     &TCalendarForm::applyKeepBelow, true},
    {CmdOnAllDesktops, &TCalendarForm::OnAllDesktopsOn, &core::Settings::OnAllDesktops,
     core::key::kOnAllDesktops, &TCalendarForm::applyOnAllDesktops, true},
    {CmdHideTaskbar, &TCalendarForm::HideTaskbarOn, &core::Settings::HideTaskbar, core::key::kHideTaskbar,
     &TCalendarForm::applyHideTaskbar, true},
    {CmdMessageBeep, &TCalendarForm::MessageBeepOn, &core::Settings::MessageBeep, core::key::kMessageBeep,
     nullptr, false},
    {CmdShowToday, &TCalendarForm::ShowTodayOn, &core::Settings::ShowToday, core::key::kShowToday, nullptr,
     false},
    {CmdNationalHoliday, &TCalendarForm::NationalHolidayOn, &core::Settings::NationalHoliday,
     core::key::kNationalHoliday, &TCalendarForm::applyNationalHoliday, false},
    {CmdEventReminders, &TCalendarForm::EventRemindersOn, &core::Settings::EventReminders,
     core::key::kEventReminders, &TCalendarForm::applyEventReminders, false},
    {CmdRokuyo, &TCalendarForm::RokuyoOn, &core::Settings::Rokuyo, core::key::kRokuyo,
     &TCalendarForm::applyKoyomi, false},
    {CmdKyureki, &TCalendarForm::KyurekiOn, &core::Settings::Kyureki, core::key::kKyureki,
     &TCalendarForm::applyKoyomi, false},
    {CmdWareki, &TCalendarForm::WarekiOn, &core::Settings::Wareki, core::key::kWareki,
     &TCalendarForm::applyWareki, false},
    {CmdWeekStartMonday, &TCalendarForm::WeekStartMondayOn, &core::Settings::WeekStartMonday,
     core::key::kWeekStartMonday, &TCalendarForm::applyWeekStart, false},
};

bool TCalendarForm::Toggle(unsigned command, ToggleSave save)
{
    for (const ToggleRow &row : kToggles) {
        if (row.command != command)
            continue;
        int32_t &on = this->*row.on;
        on = on != 0 ? 0 : 1;
        m_menus->CheckMenuItem(row.command, on != 0);
        if (row.apply)
            (this->*row.apply)(save);
        if (save == ToggleSave::Write)
            core::WriteToggle(m_store, row.key, on);
        return true;
    }
    return false;
}

// Each toggle starts opposite and is flipped back without saving, which
// sets its check marks and applies it.
void TCalendarForm::loadToggles(bool beforeWindow)
{
    for (const ToggleRow &row : kToggles) {
        if (row.beforeWindow != beforeWindow)
            continue;
        this->*row.on = m_settings.*row.stored == 0 ? 1 : 0;
        Toggle(row.command, ToggleSave::NoSave);
    }
}

// The page shows the change at once: column colours again, since the
// decoration only raises colours.
void TCalendarForm::applyNationalHoliday(ToggleSave save)
{
    if (save == ToggleSave::NoSave)
        return;
    ApplyColumnColors();
    DecorateDays();
}

// At start-up the first layout and page follow and show them.
// The notes take a band of the cells, so the numbers are fitted again.
void TCalendarForm::applyKoyomi(ToggleSave save)
{
    if (save == ToggleSave::NoSave)
        return;
    RefreshAll(0);
}

// The date caption changes, and with it the sample its font is fitted to.
void TCalendarForm::applyWareki(ToggleSave save)
{
    if (save == ToggleSave::NoSave)
        return;
    FillMonthPage(core::kNoDay);
    RefreshAll(0);
}

// Every day moves to another column; today's cell, which the blink uses, too.
void TCalendarForm::applyWeekStart(ToggleSave save)
{
    applyWeekHeaders();
    if (save == ToggleSave::NoSave)
        return;
    const core::LocalDateTime now = m_clock.now();
    core::DisplayedDate today;
    today.ViewYear = static_cast<uint16_t>(now.year);
    today.ViewMonth = static_cast<uint16_t>(now.month);
    core::MonthPage scratch;
    TodayCell = std::max(core::FillMonthPage(today, static_cast<uint16_t>(now.day), scratch, weekStart()), 0);
    FillMonthPage(core::kNoDay);
    ApplyColumnColors();
    DecorateDays();
}

// The desktop-widget toggles act on the window at once; at start-up a
// toggle that is off touches nothing.
void TCalendarForm::applyOnAllDesktops(ToggleSave save)
{
    if (save == ToggleSave::Write || OnAllDesktopsOn != 0)
        platform::SetOnAllDesktops(this, OnAllDesktopsOn != 0);
}

void TCalendarForm::applyKeepBelow(ToggleSave save)
{
    // A translucent window stays below whatever the toggle says: other
    // windows would show through it.
    const bool below = KeepBelowOn != 0 || (m_background && m_background->translucent());
    if (save == ToggleSave::Write || below)
        platform::SetKeepBelow(this, below);
}

void TCalendarForm::applyHideTaskbar(ToggleSave save)
{
    if (save == ToggleSave::Write || HideTaskbarOn != 0)
        platform::SetSkipTaskbar(this, HideTaskbarOn != 0);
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
        // An iconic window paints nothing until restored: its tray icon and
        // calendars (and the start-up message that waits for them) need no
        // frame first.
        afterFirstFrame();
        return;
    }
    show();
}

// What the first frame does not need comes after it, in the event loop:
// the tray (its X selection and the session bus's watcher) and the calendars.
void TCalendarForm::afterFirstFrame()
{
    if (m_firstFrameOut)
        return;
    m_firstFrameOut = true;
    QTimer::singleShot(0, m_menus, &WindowMenus::startTray);
    calendarsAfterFirstFrame();
}

} // namespace ondrel
