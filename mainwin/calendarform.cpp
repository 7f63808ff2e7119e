// SPDX-License-Identifier: MIT
#include "mainwin/calendarform.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <algorithm>

#include "calendars/calendarservice.h"
#include "calendars/dayindex.h"
#include "controls/bigbevel.h"
#include "calendars/dayevents.h"
#include "core/koyomi.h"
#include "dialogs/about.h"
#include "dialogs/calendars.h"
#include "dialogs/daymessage.h"
#include "dialogs/fontopt.h"
#include "dialogs/icons.h"
#include "dialogs/reminder.h"
#include "dialogs/schedule.h"
#include "dialogs/syncdialog.h"
#include "entrysync/syncservice.h"
#include "mainwin/background.h"
#include "mainwin/clocklabel.h"
#include "mainwin/dayface.h"
#include "mainwin/keyboard.h"
#include "mainwin/placement.h"
#include "mainwin/windowmenus.h"
#include "platform/color.h"
#include "platform/fonts.h"
#include "platform/hinttiming.h"

namespace ondrel {

namespace {

constexpr int kFormFontHeight = -12;
constexpr int kTimerIntervalMs = 1000;
constexpr core::Color kClRed = 0x0000FF;
constexpr core::Color kClBlue = 0xFF0000;
constexpr core::Color kClBlack = 0x000000;
constexpr core::Color kClSilver = 0xC0C0C0;
constexpr int64_t kMaxWindowSide = 32767; // X11 coordinates are 16-bit
constexpr int64_t kMaxScreensAcross = 4;  // how far beyond the desktop a window may reach

// Captions of datebtn0..datebtn4, and the order in which the form creates them.
const char *const kButtonCaptions[5] = {"前年", "前月", "現在", "次月", "次年"};
constexpr int kButtonCreationOrder[5] = {0, 1, 3, 4, 2};

QString Utf8(const std::string &s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &caption, const QFont &font)
{
    auto *label = new QLabel(caption, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setAutoFillBackground(false); // transparent: text only, the wallpaper shows
    label->setFont(font);
    return label;
}

TBigBevel *MakeFrame(QWidget *parent, const QString &name)
{
    auto *frame = new TBigBevel(parent);
    frame->setObjectName(name);
    frame->setStyle(TBigBevel::bsRaised);
    frame->setBevelWidth(2);
    return frame;
}

// A weekday header: a panel with its name. It takes the focus that paging
// gives it, and that is all: a label given the focus would otherwise build
// a text editor's document for itself, which loads a fallback face.
class THeaderPanel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void focusInEvent(QFocusEvent *event) override { QFrame::focusInEvent(event); }
    void focusOutEvent(QFocusEvent *event) override { QFrame::focusOutEvent(event); }
};

int64_t Clamp64(int64_t v, int64_t lo, int64_t hi) { return std::max(lo, std::min(v, hi)); }

} // namespace

QSize MostWindowSize(const std::vector<QRect> &screens)
{
    QRect desktop;
    for (const QRect &s : screens)
        desktop |= s;
    if (desktop.isEmpty())
        return QSize(int(kMaxWindowSide), int(kMaxWindowSide));
    return QSize(int(std::min(kMaxWindowSide, kMaxScreensAcross * desktop.width())),
                 int(std::min(kMaxWindowSide, kMaxScreensAcross * desktop.height())));
}

QRect SaneWindowBounds(int32_t left, int32_t top, int32_t width, int32_t height,
                       const std::vector<QRect> &screens, const QRect &primaryAvailable)
{
    const QSize most = MostWindowSize(screens);
    const int64_t w = Clamp64(width, 1, most.width());
    const int64_t h = Clamp64(height, 1, most.height());
    int64_t x = left;
    int64_t y = top;
    bool seen = screens.empty();
    for (const QRect &s : screens) {
        const bool across = x < int64_t(s.x()) + s.width() && int64_t(s.x()) < x + w;
        const bool down = y < int64_t(s.y()) + s.height() && int64_t(s.y()) < y + h;
        seen = seen || (across && down);
    }
    if (!seen) {
        x = primaryAvailable.x();
        y = primaryAvailable.y();
    }
    // Keep the right and bottom edges representable as well.
    x = Clamp64(x, -kMaxWindowSide, kMaxWindowSide);
    y = Clamp64(y, -kMaxWindowSide, kMaxWindowSide);
    return QRect(int(x), int(y), int(w), int(h));
}

TCalendarForm::TCalendarForm(core::ProfileStore &store, const core::Clock &clock,
                             std::string profilePath, QWidget *parent)
    : QWidget(parent), m_store(store), m_clock(clock), m_profilePath(std::move(profilePath))
{
    ShowDayMessageFn = [this](std::function<void()> closed) {
        DayMessageOptions options;
        options.events = m_events;
        OpenDayMessage(m_clock, m_profilePath, options, std::move(closed));
    };
    createResourceControls();
    FormCreate();
    startEntrySync();
}

TCalendarForm::~TCalendarForm() = default;

void TCalendarForm::setDialogs(TAboutForm *about, TFontOptionForm *fontOptions, Tscdlopt *scdlopt)
{
    m_dialogsGiven = true;
    m_about = about;
    m_fontOptions = fontOptions;
    m_scdlopt = scdlopt;
}

// The dialogs cost nothing until they are first opened; then they are kept,
// so a second opening finds them as the first left them.
TAboutForm *TCalendarForm::aboutForm()
{
    if (!m_about && !m_dialogsGiven) {
        m_ownAbout = std::make_unique<TAboutForm>();
        m_about = m_ownAbout.get();
    }
    return m_about;
}

TFontOptionForm *TCalendarForm::fontOptionForm()
{
    if (!m_fontOptions && !m_dialogsGiven) {
        m_ownFontOptions = std::make_unique<TFontOptionForm>();
        m_fontOptions = m_ownFontOptions.get();
    }
    return m_fontOptions;
}

Tscdlopt *TCalendarForm::scheduleEditor()
{
    if (!m_scdlopt && !m_dialogsGiven) {
        m_ownScdlopt = std::make_unique<Tscdlopt>();
        m_scdlopt = m_ownScdlopt.get();
    }
    return m_scdlopt;
}

// The controls as the form describes them, in its order: that is also their
// stacking order, later ones over earlier ones.
void TCalendarForm::createResourceControls()
{
    setObjectName(QStringLiteral("CalendarForm"));
    setWindowTitle(QString::fromLatin1(kAppTitle));
    setWindowIcon(WindowIcon());
    setGeometry(232, 214, 584, 485);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, platform::ToQColor(kClSilver));
    setPalette(pal);
    // The window's own font, which only the created day labels start with.
    QFont formFont = PlainFont(kFormFontHeight);
    formFont.setBold(true);
    formFont.setUnderline(true);
    setFont(formFont);

    datewaku = MakeFrame(this, QStringLiteral("datewaku"));
    timewaku = MakeFrame(this, QStringLiteral("timewaku"));
    datep = MakeLabel(this, QStringLiteral("datep"), QString::fromUtf8("1997年05月01日"), PlainFont(-27));
    timep = new TClockLabel(QString::fromUtf8("22時59分59秒"), this);
    timep->setObjectName(QStringLiteral("timep"));
    timep->setFont(PlainFont(-27));

    for (int i : kButtonCreationOrder) {
        auto *button = new QPushButton(QString::fromUtf8(kButtonCaptions[i]), this);
        button->setObjectName(QStringLiteral("datebtn%1").arg(i));
        button->setFont(PlainFont(kFormFontHeight));
        button->setAutoDefault(false);
        datebtn[i] = button;
    }
    for (int i = 0; i + 1 < 5; ++i)
        setTabOrder(datebtn[i], datebtn[i + 1]);
    connect(datebtn[0], &QPushButton::clicked, this, &TCalendarForm::datebtn0Click);
    connect(datebtn[1], &QPushButton::clicked, this, &TCalendarForm::datebtn1Click);
    connect(datebtn[2], &QPushButton::clicked, this, &TCalendarForm::datebtn2Click);
    connect(datebtn[3], &QPushButton::clicked, this, &TCalendarForm::datebtn3Click);
    connect(datebtn[4], &QPushButton::clicked, this, &TCalendarForm::datebtn4Click);

    for (int i = 0; i < 7; ++i) {
        auto *panel = new THeaderPanel(QString(), this);
        panel->setObjectName(QStringLiteral("weekp%1").arg(i));
        panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
        panel->setLineWidth(2);
        panel->setAlignment(Qt::AlignCenter);
        panel->setFont(PlainFont(kFormFontHeight));
        // An opaque face: the panels hide the wallpaper where they stand.
        panel->setAutoFillBackground(true);
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Button));
        panel->setPalette(p);
        weekp[i] = panel;
    }
    applyWeekHeaders();

    // The 42 cells lie over the form's other controls, as the cells created
    // at run time did.
    m_face = new TDayFace(this);
    m_face->setDayFont(formFont);
    connect(m_face, &TDayFace::clicked, this, &TCalendarForm::dayp0Click);
    connect(m_face, &TDayFace::doubleClicked, this, &TCalendarForm::dayp0DblClick);
    setTabOrder(datebtn[4], m_face);
    InstallCalendarKeys(this);
    datep->setAccessibleDescription(QString::fromUtf8("選択した日"));
    timep->setAccessibleDescription(QString::fromUtf8("時刻"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kTimerIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &TCalendarForm::Timer1Timer);
    Timer1->start();

    m_background = new SeeThroughBackground(this);
}

void TCalendarForm::FormCreate()
{
    // The window menus stand in for the two system menus; their commands come
    // through one hook, as system commands would.
    m_menus = new WindowMenus(this);
    connect(m_menus, &WindowMenus::command, this, &TCalendarForm::AppMessageHook);
    m_menus->setTitle(m_title);

    core::EnsureIniCheckFlag(m_store);
    LayoutBusy = 1;
    LoadSettings();
    LayoutBusy = 0;
    TickBusy = 0;

    for (int n = 0; n < core::kCellCount; ++n) {
        m_face->setHint(n, QString());
        m_face->setMark(n, bsClear, platform::kNoColor);
    }

    core::ReadClock(Date, m_clock);
    FillMonthPage(core::kNoDay);
    LoadMonthSchedule();
    RefreshAll(1);
    DecorateDays();

    startMinimizedFirstHalf();
    // Shown once the window manager has told the frame it will draw, or
    // did not in time: so the window maps at its stored place.
    if (m_placement->isPlaced())
        showAtStart();
    else
        connect(m_placement, &WindowPlacement::placed, this, &TCalendarForm::showAtStart,
                Qt::SingleShotConnection);
    // The focus starts on the selected day, so a screen reader's first words
    // are the day's, not a weekday header's.
    m_face->setFocus(Qt::OtherFocusReason);
    platform::InstallHintTiming();
}

void TCalendarForm::LoadSettings()
{
    m_settings = core::LoadSettings(m_store);
    std::vector<QRect> screens;
    for (const QScreen *s : QGuiApplication::screens())
        screens.push_back(s->geometry());
    const QScreen *primary = QGuiApplication::primaryScreen();
    const QRect available = primary ? primary->availableGeometry() : QRect();
    // The desktop-widget toggles first: the stacking one is a flag Qt can
    // give a native window only when it makes it.
    loadToggles(true);
    // The stored numbers are the outer window's, frame included.
    m_storedPlacement = {m_settings.Left, m_settings.Top, m_settings.Width, m_settings.Height};
    m_placement = new WindowPlacement(this);
    connect(m_placement, &WindowPlacement::settled, this, &TCalendarForm::PlacementSettled);
    m_placement->apply(SaneWindowBounds(m_settings.Left, m_settings.Top, m_settings.Width,
                                        m_settings.Height, screens, available));
    // A hidden window would only get its resize event when shown, after the
    // first layout: deliver it now, while LayoutBusy keeps it from laying out.
    if (testAttribute(Qt::WA_PendingResizeEvent)) {
        setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent event(size(), QSize());
        QCoreApplication::sendEvent(this, &event);
    }

    loadToggles(false);
}

// Each header names the weekday of its column, in that weekday's fixed
// colour: the options never reach the headers.
void TCalendarForm::applyWeekHeaders()
{
    for (int i = 0; i < 7; ++i) {
        const int weekday = core::ColumnWeekday(i, weekStart());
        weekp[i]->setText(QString::fromUtf8(core::kWeekdayNames[weekday]));
        QPalette p = weekp[i]->palette();
        p.setColor(QPalette::WindowText,
                   platform::ToQColor(weekday == 0 ? kClRed : weekday == 6 ? kClBlue : kClBlack));
        weekp[i]->setPalette(p);
    }
    if (m_face)
        m_face->setWeekStart(weekStart());
}

int TCalendarForm::FillMonthPage(uint16_t day)
{
    const int cell = core::FillMonthPage(Date, day, m_page, weekStart());
    if (WarekiOn != 0)
        m_page.dateCaption = core::EraDateCaption(Date.ViewYear, Date.ViewMonth, Date.ViewDay);
    datep->setText(Utf8(m_page.dateCaption));
    timep->setText(Utf8(m_page.timeCaption));
    for (int n = 0; n < core::kCellCount; ++n)
        m_face->setCaption(n, Utf8(m_page.dayCaptions[n]));
    m_face->setPageMonth(Date.ViewYear, Date.ViewMonth);
    updateSelection();
    return cell;
}

void TCalendarForm::pageRefresh()
{
    FillMonthPage(core::kNoDay);
    ApplyColumnColors();
    LoadMonthSchedule();
    DecorateDays();
}

void TCalendarForm::GoToNow()
{
    m_face->setFocus(Qt::OtherFocusReason);
    core::ReadClock(Date, m_clock);
    TodayCell = FillMonthPage(Date.ViewDay);
    ApplyColumnColors();
    LoadMonthSchedule();
    DecorateDays();
}

void TCalendarForm::pageBy(int button)
{
    m_face->setFocus(Qt::OtherFocusReason); // off the button, onto the day it pages to
    core::PageBy(Date, button);
    pageRefresh();
}

void TCalendarForm::datebtn0Click() { pageBy(0); }
void TCalendarForm::datebtn1Click() { pageBy(1); }
void TCalendarForm::datebtn2Click() { GoToNow(); }
void TCalendarForm::datebtn3Click() { pageBy(3); }
void TCalendarForm::datebtn4Click() { pageBy(4); }

void TCalendarForm::dayp0Click(int cell)
{
    const int day = m_face->dayOf(cell);
    if (day == 0)
        return;
    Date.ViewDay = static_cast<uint16_t>(day);
    FillMonthPage(core::kNoDay);
}

void TCalendarForm::dayp0DblClick(int cell)
{
    const int day = m_face->dayOf(cell);
    if (day == 0)
        return;
    Date.ViewDay = static_cast<uint16_t>(day);
    FillMonthPage(core::kNoDay);
    const uint16_t day16 = Date.ViewDay;
    const auto before = std::make_pair(m_schedule.DayFlags[day16], m_schedule.DayComments[day16]);
    if (Tscdlopt *editor = scheduleEditor())
        editor->edit(m_store, Date.ViewMonth, Date.ViewDay, m_schedule);
    // Whatever the editor did, cancelled included.
    ApplyColumnColors();
    LoadMonthSchedule();
    DecorateDays();
    if (m_sync && before != std::make_pair(m_schedule.DayFlags[day16], m_schedule.DayComments[day16]))
        m_sync->entryChanged(Date.ViewMonth, day16);
}

void TCalendarForm::setLabelColor(QWidget *label, core::Color &held, core::Color color)
{
    if (held == color)
        return;
    held = color;
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, platform::ToQColor(color));
    label->setPalette(p);
}

core::Color TCalendarForm::labelColor(int cell) const { return m_face->color(cell); }

void TCalendarForm::ApplyColumnColors()
{
    core::ApplyColumnColors(m_settings.font, m_decor, weekStart());
    for (int n = 0; n < core::kCellCount; ++n)
        m_face->setColor(n, m_decor.cells[n].color);
    setLabelColor(datep, m_datepColor, m_decor.dateColor);
    setLabelColor(timep, m_timepColor, m_decor.dateColor);
}

void TCalendarForm::LoadMonthSchedule()
{
    std::vector<core::BadScheduleValue> bad;
    core::LoadMonthSchedule(m_store, Date.ViewMonth, m_schedule, &bad);
    // A hand-edited value that is no entry is told once per run, on the
    // error stream: never a box that would stop the start-up.
    for (const core::BadScheduleValue &b : bad) {
        const bool told = std::any_of(m_reportedBad.begin(), m_reportedBad.end(), [&](const auto &r) {
            return r.month == b.month && r.day == b.day && r.value == b.value;
        });
        if (told)
            continue;
        m_reportedBad.push_back(b);
        qWarning("ONDREL.INI: [%s] %u=%s has no hexadecimal flags; read as a day without flags",
                 core::MonthSection(b.month).c_str(), unsigned(b.day), b.value.c_str());
    }
}

void TCalendarForm::DecorateDays()
{
    const core::MonthHolidays *national = nullptr;
    if (NationalHolidayOn != 0) {
        // Worked out once per month shown, at the page change.
        if (m_nationalYear != Date.ViewYear || m_nationalMonth != Date.ViewMonth) {
            m_national = core::HolidaysOfMonth(Date.ViewYear, Date.ViewMonth);
            m_nationalYear = Date.ViewYear;
            m_nationalMonth = Date.ViewMonth;
        }
        national = &m_national;
    }
    TodayColor = core::DecorateDays(m_page, Date, m_schedule, m_store, m_settings.font, TodayCell,
                                    m_decor, national);
    core::DecorateKoyomi(m_page, Date, {RokuyoOn != 0, KyurekiOn != 0}, m_decor);
    applyDecoration();
}

void TCalendarForm::applyDecoration()
{
    for (int n = 0; n < core::kCellCount; ++n) {
        const core::CellDecoration &cell = m_decor.cells[n];
        m_face->setColor(n, cell.color);
        m_face->setHint(n, Utf8(cell.hint));
        m_face->setNote(n, Utf8(cell.note), cell.color);
        m_face->setMark(n, cell.hatched ? bsDiagCross : bsClear, m_settings.font.fontColor4);
    }
    prepareCalendars();
    applyEvents();
}

void TCalendarForm::showEvents(std::shared_ptr<const calendars::DayIndex> index)
{
    if (!index && !m_events)
        return;
    // A newer snapshot that shares this month's tables with the shown one changes nothing on the page.
    const int first = calendars::dayNumber(Date.ViewYear, Date.ViewMonth, 1);
    const bool same = index && m_events && m_eventsShown
                      && index->sameDays(*m_events, first, first + core::DaysInMonth(Date.ViewYear, Date.ViewMonth) - 1);
    m_events = std::move(index);
    if (!same)
        applyEvents();
}

// Over the decoration: the hint keeps the holiday's name and the comment
// first, and a page without events is left exactly as the decoration made it.
void TCalendarForm::applyEvents()
{
    if (!m_events && !m_eventsShown)
        return;
    m_eventsShown = m_events != nullptr;
    for (int n = 0; n < core::kCellCount; ++n) {
        const int day = m_face->dayOf(n);
        std::vector<calendars::DayEvent> events;
        if (day != 0 && m_events)
            events = m_events->eventsOn(Date.ViewYear, Date.ViewMonth, day);
        m_face->setEventMarkers(n, calendars::MarkersOf(events));
        std::string hint = m_decor.cells[n].hint;
        if (!events.empty())
            hint += (hint.empty() ? "" : "\n") + calendars::EventLines(events);
        m_face->setHint(n, Utf8(hint));
    }
}

void TCalendarForm::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    m_background->paint(painter, event->region());
    afterFirstFrame();
}

void TCalendarForm::closeEvent(QCloseEvent *event)
{
    disconnect(m_placement, &WindowPlacement::placed, this, nullptr); // closed before it was shown
    FormCloseQuery();
    event->accept();
    emit closed();
}

void TCalendarForm::FormCloseQuery()
{
    // The outer bounds, as LoadSettings applies them, so an unchanged window
    // writes back the numbers it read.
    const QRect g = m_placement->outer();
    m_settings.Left = g.x();
    m_settings.Top = g.y();
    m_settings.Width = g.width();
    m_settings.Height = g.height();
    // "Minimized" and the settings, as one change of the file.
    core::WriteAtClose(m_store, IsMinimized, m_settings);
}

} // namespace ondrel
