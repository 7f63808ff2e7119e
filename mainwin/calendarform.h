// SPDX-License-Identifier: MIT
#pragma once
// TCalendarForm: the main window. One month as 6 x 7 day cells under the
// selected date and the clock, five paging buttons and the weekday headers,
// drawn over the wallpaper that lies under the window.

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/calendar.h"
#include "core/clock.h"
#include "core/decoration.h"
#include "core/layout.h"
#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"

class QLabel;
class QPushButton;
class QTimer;

namespace ondrel {

class SeeThroughBackground;
class TAboutForm;
class TBigBevel;
class TFontOptionForm;
class TShape;
class Tscdlopt;
class WindowMenus;

inline constexpr char kAppTitle[] = "Ondrel"; // caption, and the application title until the first tick

// Where a window stored at stored ends up: a width or height outside
// 1..4 times the virtual desktop (at most 32767) is clamped into it, and a
// window that no screen shows any part of is moved to the top-left corner of
// primaryAvailable. screens empty: only the clamping applies. Computed in
// 64 bits, so no stored number can overflow it.
QRect SaneWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height,
                       const std::vector<QRect> &screens, const QRect &primaryAvailable);

class TCalendarForm : public QWidget {
    Q_OBJECT
public:
    // Builds the controls and runs the start-up sequence (FormCreate), which
    // ends with the window shown, or minimized when it was closed minimized.
    // store and clock must outlive the form; profilePath is the file the day
    // message reads for itself.
    TCalendarForm(core::ProfileStore &store, const core::Clock &clock, std::string profilePath,
                  QWidget *parent = nullptr);
    ~TCalendarForm() override;

    // The dialogs, created after the form. A null one is skipped.
    void setDialogs(TAboutForm *about, TFontOptionForm *fontOptions, Tscdlopt *scdlopt);

    // Shows today's message at a change of date and returns when it closed:
    // the day message window unless replaced.
    std::function<void()> ShowDayMessageFn;

    // Month page.
    int FillMonthPage(uint16_t day); // cell of day, or -1
    void GoToNow();
    void datebtn0Click();
    void datebtn1Click();
    void datebtn2Click();
    void datebtn3Click();
    void datebtn4Click();
    void dayp0Click(QLabel *sender);
    void dayp0DblClick(QLabel *sender);
    void ApplyColumnColors();
    void LoadMonthSchedule();
    void DecorateDays();

    // Layout.
    void Relayout();
    void ApplyFonts();
    void RefreshAll(int flag); // flag 0 ends with DecorateDays, 1 leaves it out

    // Clock tick.
    void Timer1Timer();

    // Window menu commands and minimize tracking.
    void AppMessageHook(unsigned command);
    void ToggleMessageBeep(int noSave);
    void ToggleShowToday(int noSave);
    void OpenFontOptions();
    void OpenAbout();
    void AppMinimized();
    void AppRestored();

    // The application title: "Ondrel", then the date title of the last tick
    // that saw a new date. Kept here; the taskbar and the tray only show it.
    const QString &applicationTitle() const { return m_title; }

    WindowMenus *menus() const { return m_menus; }
    core::FontOptions &fontOptions() { return m_settings.font; }
    const core::MonthSchedule &schedule() const { return m_schedule; }
    const core::PageLayout &pageLayout() const { return m_layout; }
    core::Color labelColor(int cell) const { return m_dayColor.at(cell); }

    // The window's state, under the names the rest of the program knows.
    core::DisplayedDate Date;
    int LayoutBusy = 0;        // 0 idle, 1 loading or refreshing, 2 resizing
    int TickBusy = 0;          // 1 while a tick handles a change of date
    int TodayCell = 0;         // cell of today, set by GoToNow only
    core::Color TodayColor = 0; // colour of that cell's label after DecorateDays
    int32_t MessageBeepOn = 0;
    int32_t ShowTodayOn = 0;
    int32_t IsMinimized = 0;
    int RelayoutOnRestore = 0; // a minimized start lays out at its first restore

signals:
    // The window was closed and its settings were written.
    void closed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createResourceControls();
    void createCell(int n);
    void FormCreate();
    void LoadSettings();
    void FormResize();
    void FormCloseQuery();
    void pageRefresh();
    void pageBy(int button);
    void applyDecoration();
    void setApplicationTitle(const QString &title);
    void setLabelColor(QLabel *label, core::Color &held, core::Color color);
    int textWidth(int fontHeight, std::string_view sample) const;
    static QFont PlainFont(int fontHeight);
    void startMinimizedFirstHalf();
    void showAtStart();
    void paintAtOnce();

    core::ProfileStore &m_store;
    const core::Clock &m_clock;
    std::string m_profilePath;

    core::Settings m_settings;
    core::MonthSchedule m_schedule;
    core::MonthPage m_page;
    core::PageDecoration m_decor;
    core::PageLayout m_layout;
    QString m_title = QString::fromLatin1(kAppTitle);
    std::vector<core::BadScheduleValue> m_reportedBad;

    // Colours held by the labels, so that a write of the same colour costs nothing.
    std::array<core::Color, core::kCellCount> m_dayColor{};
    core::Color m_datepColor = 0;
    core::Color m_timepColor = 0;

    QLabel *datep = nullptr;
    QLabel *timep = nullptr;
    TBigBevel *datewaku = nullptr;
    TBigBevel *timewaku = nullptr;
    std::array<QPushButton *, 5> datebtn{};
    std::array<QLabel *, 7> weekp{};
    std::array<TShape *, core::kCellCount> dmark{};
    std::array<TBigBevel *, core::kCellCount> daywaku{};
    std::array<QLabel *, core::kCellCount> dayp{};
    QTimer *Timer1 = nullptr;
    QLabel *m_pressedDay = nullptr; // a day label pressed and not yet released

    WindowMenus *m_menus = nullptr;
    SeeThroughBackground *m_background = nullptr;
    TAboutForm *m_about = nullptr;
    TFontOptionForm *m_fontOptions = nullptr;
    Tscdlopt *m_scdlopt = nullptr;
};

} // namespace ondrel
