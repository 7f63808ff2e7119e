// SPDX-License-Identifier: MIT
#pragma once
// The user's calendars (iCalendar feeds and CalDAV accounts) for the main
// window and the command line: the sources kept in the profile, their last
// good copies in the cache, the fetches, and the day index made from them.
// Every call returns at once; the network, the Secret Service and the
// parsing work off the caller's thread and report through signals and
// callbacks on it.

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "calendars/dayindex.h"

namespace ondrel::calendars {

struct Reminder {
    QString summary, calendar;
    QDateTime at;          // when it is due
    QDate day;             // the local day of the event's start
    bool allDay = false;
    int startMinute = 0, endMinute = 0;
    bool audio = false;    // an AUDIO alarm (else DISPLAY)
};

struct CalendarInfo {      // one calendar of a CalDAV account
    QString href, name;
    QColor color;
    bool enabled = true;
};

struct SourceInfo {        // one CalendarN section
    int number = 0;        // N of CalendarN
    QString name, url;     // url shown without any password part
    QString kind;          // "ics" or "caldav"
    QString user;
    QColor color;
    bool enabled = true;
    int refreshMinutes = 15;
    QDateTime lastUpdate;  // invalid: never
    QString lastError;     // in Japanese words, empty when the last update worked
    int skippedEvents = 0; // left out of a malformed feed
    QList<CalendarInfo> calendars;
};

// What the user fills in for a source to add or edit.
struct SourceFields {
    QString url, name, user;
    QColor color;
    bool caldav = false;
    int refreshMinutes = 15;
};

// What tests and the command line change; the program uses the defaults.
struct ServiceOptions {
    int requestTimeoutMs = 30000;     // one HTTP request, redirects included
    int secretTimeoutMs = 10000;      // one Secret Service call
    bool useSecretService = true;     // false: passwords in memory only
    bool watchFiles = true;           // re-read local files when they change
    bool timers = true;               // the Refresh timers
    bool warm = true;                 // work out the recurring events around today at once, for paging
};

class CalendarService : public QObject {
    Q_OBJECT
public:
    explicit CalendarService(const std::string &profilePath, QObject *parent = nullptr,
                             ServiceOptions options = {});
    ~CalendarService() override;

    // After the first paint: the cache at once, then the fetches and timers.
    void start();
    // The current snapshot; never blocks.
    std::shared_ptr<const DayIndex> index() const;
    // The range the face shows (the page, today); indexChanged() when covered.
    void prepare(QDate from, QDate to);
    bool hasSources() const;
    QList<SourceInfo> sources() const;

    // Fetches once to check; done(error) with an empty error on success, the
    // source then stored (and its password in the Secret Service).
    void addSource(const SourceFields &fields, const QString &password,
                   std::function<void(const QString &error)> done);
    // The same for a stored source; an empty password keeps the one it has.
    void editSource(int number, const SourceFields &fields, const QString &password,
                    std::function<void(const QString &error)> done);
    // Also removes its password from the Secret Service and its cached copy;
    // done (when given) once the Secret Service answered.
    void removeSource(int number, std::function<void()> done = {});
    void setCalendarEnabled(int number, const QString &href, bool on);
    void updateNow();
    // done() once every enabled source has answered or failed (or timeoutMs
    // passed: the ones still running are named in the list). For --events.
    void updateAll(int timeoutMs, std::function<void(const QStringList &late)> done);
    // The events of the days from to to, expanded now on the caller's thread
    // (the command line's; the window uses index()).
    std::shared_ptr<const DayIndex> eventsBetween(QDate from, QDate to) const;
    void setRemindersEnabled(bool on);
    // false: passwords are kept in memory for this session only. Known only
    // once the Secret Service answered or failed to (see secretServiceChecked).
    bool secretServiceAvailable() const;
    // Answers passwordNeeded.
    void providePassword(int number, const QString &password);

signals:
    void indexChanged();
    void sourcesChanged();
    void reminderDue(const ondrel::calendars::Reminder &reminder);
    void passwordNeeded(int number, const QString &url, const QString &user);
    void secretServiceChecked(bool available);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ondrel::calendars
