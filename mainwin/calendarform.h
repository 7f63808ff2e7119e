// SPDX-License-Identifier: MIT
#pragma once
// TCalendarForm: the main window. One month as 6 x 7 day cells under the
// selected date and the clock, five paging buttons and the weekday headers,
// drawn over the wallpaper that lies under the window.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <chrono>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <tuple>
#include <vector>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/decoration.h"
#include "core/layout.h"
#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "platform/fonts.h"

class QLabel;
class QPushButton;
class QTimer;

namespace ondrel {

namespace calendars {
class CalendarService;
class DayIndex;
struct Reminder;
}

class SeeThroughBackground;
class TClockLabel;
class TAboutForm;
class TCalendarsForm;
class TPasswordForm;
class TReminderForm;
class TBigBevel;
class TDayFace;
class TFontOptionForm;
class Tscdlopt;
class WindowMenus;
class WindowPlacement;
class TSyncDialog;
namespace entrysync {
class SyncService;
}

inline constexpr char kAppTitle[] = "Ondrel"; // caption, and the application title until the first tick

// Where a window stored at stored ends up: a width or height outside
// 1..4 times the virtual desktop (at most 32767) is clamped into it, and a
// window that no screen shows any part of is moved to the top-left corner of
// primaryAvailable. screens empty: only the clamping applies. Computed in
// 64 bits, so no stored number can overflow it.
QRect SaneWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height,
                       const std::vector<QRect> &screens, const QRect &primaryAvailable);

// The largest window SaneWindowBounds lets through for screens: 4 times the
// virtual desktop each way, at most 32767.
QSize MostWindowSize(const std::vector<QRect> &screens);

class TCalendarForm : public QWidget {
    Q_OBJECT
public:
    // Builds the controls and runs the start-up sequence (FormCreate), which
    // ends with the window shown, or minimized when it was closed minimized;
    // it waits for nothing. store and clock must outlive the form;
    // profilePath is the file the day message reads for itself.
    TCalendarForm(core::ProfileStore &store, const core::Clock &clock, std::string profilePath,
                  QWidget *parent = nullptr);
    ~TCalendarForm() override;

    // Dialogs to use instead of the window's own, which it makes the first
    // time each is needed and keeps. A null one leaves that dialog out.
    void setDialogs(TAboutForm *about, TFontOptionForm *fontOptions, Tscdlopt *scdlopt);

    // Shows today's message at a change of date: opens the day message
    // window (if there is anything to tell) and calls closed once it has
    // closed, or at once when none opened. Never waits; replaceable.
    std::function<void(std::function<void()> closed)> ShowDayMessageFn;

    // Month page.
    int FillMonthPage(uint16_t day); // cell of day, or -1
    void GoToNow();
    void datebtn0Click();
    void datebtn1Click();
    void datebtn2Click();
    void datebtn3Click();
    void datebtn4Click();
    // The day handlers of every cell; cell is the index a label's Tag held.
    void dayp0Click(int cell);
    void dayp0DblClick(int cell);
    void ApplyColumnColors();
    void LoadMonthSchedule();
    void DecorateDays();

    // The user's calendars on the page: each day's markers, and its events
    // as the last lines of its hint (and so of its accessible name). index
    // is a snapshot that is only read, never waited on; null shows none.
    void showEvents(std::shared_ptr<const calendars::DayIndex> index);
    const std::shared_ptr<const calendars::DayIndex> &events() const { return m_events; }

    // The user's calendars (calendarsview.cpp). The service that keeps them
    // is made after the first paint when the profile has calendars, else when
    // the Calendars dialog first needs it; nothing before the first paint
    // waits for it, and a profile without calendars never makes it.
    calendars::CalendarService *calendarService() const { return m_calendars.get(); }
    // For a profile with calendars, the start-up's day message waits for
    // their cached copies (at most a few seconds), so that it can tell
    // today's events; the start calls this instead of showing it first.
    void ShowDayMessageAfterCalendars();
    // The window that tells the calendars' alarms; null until the first one.
    TReminderForm *reminderForm() const { return m_reminders.get(); }
    TCalendarsForm *calendarsForm() const { return m_calendarsForm.get(); }

    // Keyboard use (keyboard.cpp), whichever control of the window has the
    // focus: the arrows move the selected day (past the page's first or last
    // day they page the month), Home returns to today as 現在 does, Page Up
    // and Page Down page the month, with Ctrl the year, and Return or Enter
    // open the editor on the selected day. Returns whether key was one of them.
    bool CalendarKey(int key, Qt::KeyboardModifiers modifiers);
    void MoveSelection(int days);
    void OpenEditorOnSelection();
    // The selected day shows a focus frame while the keyboard is in use: from
    // a key of the window until the next mouse press in it.
    void setKeyboardInUse(bool inUse);
    bool keyboardInUse() const { return m_keyboardInUse; }

    // Layout.
    void Relayout();
    void ApplyFonts();
    void RefreshAll(int flag); // flag 0 ends with DecorateDays, 1 leaves it out

    // Clock tick.
    void Timer1Timer();

    // Window menu commands and minimize tracking.
    void AppMessageHook(unsigned command);
    // Whether flipping a toggle writes it: from the menu it does; at
    // start-up, setting what the file holds, it doesn't.
    enum class ToggleSave { Write, NoSave };
    // Flips the toggle of menu command: its member, both menus' check mark,
    // what it acts on, and (Write) its key in the file. False for a command
    // that is no toggle.
    bool Toggle(unsigned command, ToggleSave save);
    void OpenFontOptions();
    void OpenAbout();
    // The Calendars dialog: the user's calendars, added, edited, removed,
    // switched on and off and brought up to date.
    void OpenCalendars();
    // The entries as iCalendar and their sync (entrysyncmenu.cpp).
    void OpenExportCalendar();
    void OpenImportCalendar();
    void OpenSync();
    void SyncNow();
    entrysync::SyncService *entrySync() const { return m_sync.get(); }
    void AppMinimized();
    void AppRestored();

    // Writes what the close writes, without closing: the session manager's
    // request before it ends the session.
    void CommitData();

    // The application title: "Ondrel", then the date title of the last tick
    // that saw a new date. Kept here; the taskbar and the tray only show it.
    const QString &applicationTitle() const { return m_title; }

    WindowMenus *menus() const { return m_menus; }
    core::FontOptions &fontOptions() { return m_settings.font; }
    const core::MonthSchedule &schedule() const { return m_schedule; }
    const core::PageLayout &pageLayout() const { return m_layout; }
    core::Color labelColor(int cell) const; // the day number's colour, as the face holds it
    // The 42 day cells.
    TDayFace *dayFace() const { return m_face; }

    // The window's state, under the names the rest of the program knows.
    core::DisplayedDate Date;
    int LayoutBusy = 0;        // 0 idle, 1 loading or refreshing, 2 resizing
    int TickBusy = 0;          // 1 while a tick handles a change of date
    int TodayCell = 0;         // cell of today, set by GoToNow only
    core::Color TodayColor = 0; // colour of that cell's label after DecorateDays
    int32_t MessageBeepOn = 0;
    int32_t ShowTodayOn = 0;
    int32_t NationalHolidayOn = 0; // 1 after LoadSettings unless the file says 0
    int32_t IsMinimized = 0;
    int32_t OnAllDesktopsOn = 0; // the desktop-widget toggles, as MessageBeepOn
    int32_t KeepBelowOn = 0;
    int32_t HideTaskbarOn = 0;
    int32_t EventRemindersOn = 0; // the calendars' alarms, as MessageBeepOn; off at first
    int32_t RokuyoOn = 0;          // the traditional calendar's toggles, off unless the file says 1
    int32_t KyurekiOn = 0;
    int32_t WarekiOn = 0;
    int32_t WeekStartMondayOn = 0;
    // The weekday of the page's first column: 0 Sunday, 1 Monday.
    int weekStart() const { return WeekStartMondayOn != 0 ? 1 : 0; }
    int RelayoutOnRestore = 0; // a minimized start lays out at its first restore

signals:
    // The window was closed and its settings were written.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void createResourceControls();
    void FormCreate();
    void LoadSettings();
    void FormResize();
    void FormCloseQuery();
    void pageRefresh();
    void applyWeekHeaders();
    std::string noteSample() const; // the widest note the cells may show, empty for none
    void updateSelection();
    void pageBy(int button);
    void applyDecoration();
    void applyEvents();
    void setApplicationTitle(const QString &title);
    void setLabelColor(QWidget *label, core::Color &held, core::Color color);
    void dayMessageClosed();
    void blink(int year, int month);
    int textWidth(int fontHeight, std::string_view sample);
    core::WidthBounds widthBounds(int fontHeight, std::string_view sample);
    QFont labelFont(int fontHeight);
    QFont formFont(int fontHeight);
    static QFont PlainFont(int fontHeight);
    void startMinimizedFirstHalf();
    // One row of the toggles' table (commands.cpp): a new toggle is a row.
    struct ToggleRow {
        unsigned command;                    // its item in both menus
        int32_t TCalendarForm::*on;          // 0 off, 1 on
        int32_t core::Settings::*stored;     // as LoadSettings read it
        const char *key;                     // in [Option Seting]
        void (TCalendarForm::*apply)(ToggleSave); // acts on the change; may be null
        bool beforeWindow;                   // loaded before the native window is made
    };
    static const ToggleRow kToggles[];
    void loadToggles(bool beforeWindow);
    void applyNationalHoliday(ToggleSave save);
    void applyOnAllDesktops(ToggleSave save);
    void applyKeepBelow(ToggleSave save);
    void applyHideTaskbar(ToggleSave save);
    void applyEventReminders(ToggleSave save);
    calendars::CalendarService *calendarsMade();
    void afterFirstFrame();
    void calendarsAfterFirstFrame();
    void startCalendars();
    void prepareCalendars();
    void calendarsIndexChanged();
    void calendarsSourcesChanged();
    void calendarReminder(const calendars::Reminder &reminder);
    void calendarPasswordNeeded(int number, const QString &url, const QString &user);
    void askNextPassword();
    void showStartupMessage();
    bool calendarsSettled() const;
    void applyKoyomi(ToggleSave save);
    void applyWareki(ToggleSave save);
    void applyWeekStart(ToggleSave save);
    void PlacementSettled();
    void showAtStart();
    TAboutForm *aboutForm();
    TFontOptionForm *fontOptionForm();
    Tscdlopt *scheduleEditor();
    void startEntrySync();
    void entrySyncFinished(bool ok, const QString &status, const QStringList &notes);

    core::ProfileStore &m_store;
    const core::Clock &m_clock;
    std::string m_profilePath;

    core::Settings m_settings;
    core::MonthSchedule m_schedule;
    core::MonthHolidays m_national{}; // of the month m_nationalYear, m_nationalMonth
    int m_nationalYear = 0, m_nationalMonth = 0;
    core::MonthPage m_page;
    core::PageDecoration m_decor;
    std::shared_ptr<const calendars::DayIndex> m_events;
    bool m_eventsShown = false; // some cell may carry events' markers or lines
    std::unique_ptr<calendars::CalendarService> m_calendars;
    bool m_calendarsStarted = false; // the first paint asked for them
    bool m_firstFrameOut = false;    // what the first frame does not need was started
    bool m_calendarsRan = false;     // and they were looked at
    enum class StartupMessage { None, Deferred, Waiting };
    StartupMessage m_startupMessage = StartupMessage::None;
    std::unique_ptr<TReminderForm> m_reminders;
    std::unique_ptr<TCalendarsForm> m_calendarsForm;
    std::unique_ptr<TPasswordForm> m_passwordForm;
    std::vector<std::tuple<int, QString, QString>> m_passwordsAsked; // number, url, user: one dialog at a time
    core::PageLayout m_layout;
    QString m_title = QString::fromLatin1(kAppTitle);
    int m_blinkYear = 0, m_blinkMonth = 0; // the clock reading of a tick whose message is up
    std::vector<core::BadScheduleValue> m_reportedBad;
    bool m_keyboardInUse = false;

    // Colours held by the labels, so that a write of the same colour costs nothing.
    core::Color m_datepColor = 0;
    core::Color m_timepColor = 0;

    QLabel *datep = nullptr;
    TClockLabel *timep = nullptr;
    TBigBevel *datewaku = nullptr;
    TBigBevel *timewaku = nullptr;
    std::array<QPushButton *, 5> datebtn{};
    std::array<QLabel *, 7> weekp{};
    TDayFace *m_face = nullptr; // dmark<N>, daywaku<N> and dayp<N>
    QTimer *Timer1 = nullptr;

    // Fonts by Font.Height, so that a size seen before costs no font lookup,
    // and the fitted widths of the two samples; emptied when the face or the
    // boldness changes.
    QString m_labelFace;
    bool m_labelBold = false;
    std::map<int, QFont> m_labelFonts;
    std::map<int, QFont> m_formFonts;
    std::map<std::pair<int, std::string>, int> m_sampleWidths; // (height, sample) -> pixels
    std::map<std::string, platform::LinearTextWidth> m_linearWidths; // by sample, for the face

    WindowMenus *m_menus = nullptr;
    WindowPlacement *m_placement = nullptr;
    std::chrono::steady_clock::time_point m_oversizeAskedBack{}; // the last size asked back from a window manager
    std::array<int32_t, 4> m_storedPlacement{}; // left, top, width, height as the file holds them
    int32_t m_storedMinimized = 0;
    bool m_minimizedWritten = false; // "Minimized" written in this run
    SeeThroughBackground *m_background = nullptr;
    // Made the first time they are needed, unless given; owned here then.
    std::unique_ptr<TAboutForm> m_ownAbout;
    std::unique_ptr<TFontOptionForm> m_ownFontOptions;
    std::unique_ptr<Tscdlopt> m_ownScdlopt;
    bool m_dialogsGiven = false;
    TAboutForm *m_about = nullptr;
    TFontOptionForm *m_fontOptions = nullptr;
    Tscdlopt *m_scdlopt = nullptr;
    std::unique_ptr<entrysync::SyncService> m_sync;
    std::unique_ptr<TSyncDialog> m_syncDialog;
};

} // namespace ondrel
