// SPDX-License-Identifier: MIT
// The main window's side of the user's calendars: the service that keeps
// them, the range of days the page asks of it, the alarms, the passwords it
// asks for and the Calendars dialog.

#include <QDate>
#include <QLineEdit>
#include <QTimer>

#include "calendars/calendarservice.h"
#include "calendars/sources.h"
#include "calendars/dayevents.h"
#include "dialogs/calendars.h"
#include "dialogs/daymessage.h"
#include "dialogs/reminder.h"
#include "mainwin/calendarform.h"
#include "mainwin/dayface.h"

namespace ondrel {

namespace {

constexpr int kStartupMessageWaitMs = 5000; // calendars that take longer are not waited for
constexpr int kSettleMs = 500;               // a change of the sources is followed by its index within this
constexpr int kTodayReachDays = 366;         // today is asked with the page while this near it

} // namespace

// Made once; the profile's calendars are read here, off the first frame.
calendars::CalendarService *TCalendarForm::calendarsMade()
{
    if (m_calendars)
        return m_calendars.get();
    m_calendars = std::make_unique<calendars::CalendarService>(m_profilePath);
    calendars::CalendarService *s = m_calendars.get();
    connect(s, &calendars::CalendarService::indexChanged, this, &TCalendarForm::calendarsIndexChanged);
    connect(s, &calendars::CalendarService::sourcesChanged, this, &TCalendarForm::calendarsSourcesChanged);
    connect(s, &calendars::CalendarService::reminderDue, this, &TCalendarForm::calendarReminder);
    connect(s, &calendars::CalendarService::passwordNeeded, this, &TCalendarForm::calendarPasswordNeeded);
    s->setRemindersEnabled(EventRemindersOn != 0);
    return s;
}

// The calendars come after the first frame, never inside one.
void TCalendarForm::calendarsAfterFirstFrame()
{
    if (m_calendarsStarted)
        return;
    m_calendarsStarted = true;
    QTimer::singleShot(0, this, &TCalendarForm::startCalendars);
}

void TCalendarForm::startCalendars()
{
    m_calendarsRan = true;
    // A profile without calendars costs nothing: no service until the
    // Calendars dialog asks for one.
    if (!m_calendars && calendars::ReadSources(m_store).empty()) {
        if (m_startupMessage != StartupMessage::None)
            showStartupMessage();
        return;
    }
    calendars::CalendarService *s = calendarsMade();
    m_face->setMarkerRoom(s->hasSources());
    prepareCalendars();
    if (m_startupMessage == StartupMessage::Deferred) {
        m_startupMessage = StartupMessage::Waiting;
        QTimer::singleShot(kStartupMessageWaitMs, this, [this] {
            if (m_startupMessage != StartupMessage::None)
                showStartupMessage();
        });
    }
    s->start();
    if (!s->hasSources() && m_startupMessage != StartupMessage::None)
        showStartupMessage();
}

void TCalendarForm::ShowDayMessageAfterCalendars()
{
    m_startupMessage = StartupMessage::Deferred;
    if (m_calendarsRan) // too late to wait for them: they came and went
        QTimer::singleShot(0, this, &TCalendarForm::startCalendars);
}

// Every source switched on has shown what it has: a copy (the cache's or a
// fetch's) or an error. A source that waits for a password has neither.
bool TCalendarForm::calendarsSettled() const
{
    for (const calendars::SourceInfo &s : m_calendars->sources())
        if (s.enabled && !s.lastUpdate.isValid() && s.lastError.isEmpty())
            return false;
    return true;
}

void TCalendarForm::showStartupMessage()
{
    m_startupMessage = StartupMessage::None;
    if (ShowDayMessageFn)
        ShowDayMessageFn([] {});
}

// The page's days, and today with them while it is near enough that one
// expansion covers both: the day message at midnight reads today.
void TCalendarForm::prepareCalendars()
{
    if (!m_calendars || !m_calendars->hasSources())
        return;
    const QDate first(Date.ViewYear, Date.ViewMonth, 1);
    if (!first.isValid())
        return;
    QDate from = first, to = first.addDays(first.daysInMonth() - 1);
    const core::LocalDateTime now = m_clock.now();
    const QDate today(now.year, now.month, now.day);
    if (today.isValid() && std::abs(today.daysTo(first)) <= kTodayReachDays) {
        from = std::min(from, today);
        to = std::max(to, today);
    }
    m_calendars->prepare(from, to);
}

void TCalendarForm::calendarsIndexChanged()
{
    const bool any = m_calendars->hasSources();
    m_face->setMarkerRoom(any);
    showEvents(any ? m_calendars->index() : nullptr);
    if (m_startupMessage == StartupMessage::Waiting && calendarsSettled())
        showStartupMessage();
}

// A source added, removed or switched, or the cached copies read at start.
void TCalendarForm::calendarsSourcesChanged()
{
    // Settled by errors alone, no new index may follow: a moment's grace.
    if (m_startupMessage == StartupMessage::Waiting && calendarsSettled())
        QTimer::singleShot(kSettleMs, this, [this] {
            if (m_startupMessage == StartupMessage::Waiting)
                showStartupMessage();
        });
    const bool any = m_calendars->hasSources();
    m_face->setMarkerRoom(any);
    if (!any)
        showEvents(nullptr);
    prepareCalendars();
}

void TCalendarForm::applyEventReminders(ToggleSave)
{
    if (m_calendars)
        m_calendars->setRemindersEnabled(EventRemindersOn != 0);
}

void TCalendarForm::calendarReminder(const calendars::Reminder &r)
{
    if (EventRemindersOn == 0)
        return;
    if (!m_reminders)
        m_reminders = std::make_unique<TReminderForm>(m_store);
    calendars::DayEvent e;
    e.summary = r.summary.toStdString();
    e.calendar = r.calendar.toStdString();
    e.allDay = r.allDay;
    e.startMinute = r.startMinute;
    e.endMinute = r.endMinute;
    const QString when = r.day.isValid() ? QString::fromUtf8("%1月%2日 ").arg(r.day.month()).arg(r.day.day())
                                         : QString();
    m_reminders->remind(when + QString::fromStdString(calendars::EventLine(e)));
}

// One password window at a time; the others wait their turn.
void TCalendarForm::calendarPasswordNeeded(int number, const QString &url, const QString &user)
{
    m_passwordsAsked.emplace_back(number, url, user);
    if (m_passwordsAsked.size() == 1)
        askNextPassword();
}

void TCalendarForm::askNextPassword()
{
    if (m_passwordsAsked.empty() || !m_calendars)
        return;
    if (!m_passwordForm) {
        m_passwordForm = std::make_unique<TPasswordForm>(this);
        m_passwordForm->setWindowFlag(Qt::Window);
        connect(m_passwordForm.get(), &QDialog::finished, this, [this](int result) {
            if (m_passwordsAsked.empty())
                return;
            const int number = std::get<0>(m_passwordsAsked.front());
            if (result == QDialog::Accepted && m_calendars)
                m_calendars->providePassword(number, m_passwordForm->password());
            m_passwordForm->PasswordEdit->clear();
            m_passwordsAsked.erase(m_passwordsAsked.begin());
            askNextPassword();
        });
    }
    const auto &[number, url, user] = m_passwordsAsked.front();
    QString name = url;
    for (const calendars::SourceInfo &s : m_calendars->sources())
        if (s.number == number)
            name = s.name;
    m_passwordForm->ask(name, url, user, m_calendars->secretServiceAvailable());
}

void TCalendarForm::OpenCalendars()
{
    calendars::CalendarService *s = calendarsMade();
    if (!m_calendarsForm) {
        m_calendarsForm = std::make_unique<TCalendarsForm>(*s, this);
        m_calendarsForm->setWindowFlag(Qt::Window);
    }
    m_calendarsForm->show();
    m_calendarsForm->raise();
    m_calendarsForm->activateWindow();
}

} // namespace ondrel
