// SPDX-License-Identifier: MIT
#include "calendars/calendarservice.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <malloc.h>
#include <map>
#include <set>

#include "calendars/cache.h"
#include "calendars/feed.h"
#include "calendars/secrets.h"
#include "calendars/sourcefetch.h"
#include "calendars/sources.h"
#include "platform/profilefile.h"

namespace ondrel::calendars {

namespace {

// Days expanded beyond the range asked, so that paging a month or two finds them ready.
constexpr int kMarginDays = 62;
// Alarms are collected from about now up to this many days ahead; collectAlarms uses the value
// both for expanding the events and for the time limit on each alarm.
constexpr int kReminderLookaheadDays = 2;
// Also the upper bound of the timer's interval in scheduleReminders: 21,600,000 ms, which fits the
// int that QTimer takes.
constexpr int kReminderRecheckMs = 6 * 3600 * 1000;

// Day numbers are the unit for ranges in this file, so that days compare and subtract as plain
// ints. They are the same count as wall-clock seconds divided by 86400, and the two are mixed
// below.
int dayOf(QDate d)
{
    return dayNumber(d.year(), d.month(), d.day());
}

// The inverse of dayOf; also used for day numbers that come from an instance's start time.
QDate dateOf(int day)
{
    int y, m, dd;
    dayFromNumber(day, &y, &m, &dd);
    return QDate(y, m, dd);
}

// QColor::rgb() sets the top byte to full alpha, while colours are kept here as 0xRRGGBB: an
// opaque 0xFF3366CC becomes 0x3366CC. Without the mask a colour would not equal its stored value,
// and mergeCalendars would see a change.
uint32_t rgbOf(const QColor &c)
{
    return uint32_t(c.rgb() & 0xFFFFFF);
}

// A parse leaves its tree's memory free in the worker's arena; give it back.
void ReturnFreedMemory()
{
    // glibc only. Worth calling only after the parsed trees are gone, so callers do it as the last
    // step before handing their result back.
    malloc_trim(0);
}

// The recurring events' instances from a year before today to two years
// after worked out now, in the background after the first paint, rather
// than at page changes: libical steps an ICU calendar for each instance,
// some 40 ms for a year of 500 rules, where a page from what is worked out
// costs a few hundred microseconds.
constexpr int kWarmDaysBefore = 400;
constexpr int kWarmDaysAfter = 800;
void Warm(const Feed &feed)
{
    // The local day, not the UTC one, since pages are laid out by local days. Plain division is
    // enough here because the present is after 1970; collectAlarms has to round down for older
    // starts.
    const int today = int(localWallTime(QDateTime::currentSecsSinceEpoch()) / 86400);
    // The empty callback drops the instances: the call is made for what the feed keeps of them,
    // not for a result.
    feed.expand(today - kWarmDaysBefore, today + kWarmDaysAfter, [](const Instance &) {});
}

// One calendar on the face: a feed, or one calendar of an account.
struct Unit {
    // Shared and const, so a worker can go on reading a feed while the source it came from is
    // given a new one or removed.
    std::shared_ptr<const Feed> feed;
    CalendarMeta meta;
};

} // namespace

// The sources, the months and the reminder lists are touched on the service's own thread. Pool
// jobs get copies of what they need and hand results back by queued calls to q; of this object
// they use only options, which stays as constructed, q and the writes pool. A new job must keep to
// that, as nothing here is locked.
struct CalendarService::Impl {
    struct Source {
        SourceConfig config;
        // The last copy and its state. It is handed to the fetcher so the next request can be
        // conditional on it; its large texts are dropped once parsed and written.
        CachedSource cached;
        // Set once the cache was tried, even if it held nothing, or once a fresh copy took its
        // place, so loadCaches reads each source at most once per address.
        bool cacheLoaded = false;
        std::shared_ptr<const Feed> feed;                        // a feed's
        std::map<QString, std::shared_ptr<const Feed>> feeds;    // an account's, by calendar URL
        // May come from the previous run's cache state until the first fetch of this run ends.
        QString lastError;
        // Covers the whole way from asking for the password to the parsed result being in place,
        // so a source has one fetch at a time.
        bool fetching = false;
        bool again = false;                                      // asked again while fetching
        std::unique_ptr<QTimer> timer;
        std::vector<std::function<void()>> waiting;              // told when this fetch ends
    };

    // The context of the connections and queued calls: when it is destroyed, calls still waiting
    // in its event queue are dropped with it.
    CalendarService *q;
    ServiceOptions options;
    platform::FileProfileStore store;
    std::map<int, Source> sources;
    SourceFetcher fetcher;
    SecretStore secrets;
    QThreadPool pool;
    QThreadPool writes;                     // the cache's files, one write after another in the order asked
    QFileSystemWatcher watcher;
    // Held in memory by source number. An entry goes when the server refuses the sign-in or the
    // source is removed.
    std::map<int, QString> passwords;       // this session's, when there is no Secret Service (or as looked up)
    std::set<int> asked;                    // passwordNeeded sent this session
    bool started = false;

    // Starts as an empty table, so index() has something to return before the first build.
    std::shared_ptr<const DayIndex> index = std::make_shared<EventTable>();
    // 1 to 0 is an empty range and means that nobody has asked yet. It also fails the covered test
    // in prepare for each ordered pair of days, so the first request always sets a real range.
    int wantFrom = 1, wantTo = 0;           // the range the face asked for, margins included
    // By month key, each a whole month. Kept between requests, so paging back and forth builds
    // only the months not seen yet.
    std::map<int, std::shared_ptr<const EventTable>> months; // worked out for the current events
    // A build notes this number when it starts and is dropped if it differs when the build comes
    // back.
    int contentGeneration = 0;              // counts changes of the events
    int requests = 0;                       // the newest refresh publishes

    bool reminders = false;
    qint64 remindersSince = 0;              // alarms due before this are not told
    // Keyed by due time and summary, so an alarm found again by a later collection is not told
    // twice. Two events with the same title and the same alarm second are told once.
    std::set<std::pair<qint64, std::string>> told;
    QTimer reminderTimer;
    std::vector<std::pair<qint64, Reminder>> due;

    Impl(CalendarService *service, const std::string &profilePath, ServiceOptions o)
        : q(service), options(o), store(profilePath), fetcher(o.requestTimeoutMs, service),
          secrets(o.secretTimeoutMs, service)
    {
        // Two threads, so a long parse leaves one free for building the months of a page.
        pool.setMaxThreadCount(2);
        writes.setMaxThreadCount(1);
        for (SourceConfig &c : ReadSources(store)) {
            // Copied out first, so the map key does not depend on a config that is being moved
            // from.
            const int n = c.number;
            sources[n].config = std::move(c);
        }
        // Single shot because the next wake depends on the alarms: each firing leads to
        // scheduleReminders, directly or after a new collection.
        reminderTimer.setSingleShot(true);
        QObject::connect(&reminderTimer, &QTimer::timeout, q, [this] { fireReminders(); });
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, q, [this](const QString &path) { fileChanged(path); });
        // A folder's signal carries the folder's path, not the file's; fileChanged accepts either.
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, q, [this](const QString &path) { fileChanged(path); });
    }

    ~Impl()
    {
        // pool comes first, because its jobs may still start cache writes; only then does waiting
        // for writes cover them all. Both waits are needed, as the jobs use this object.
        pool.waitForDone();
        writes.waitForDone();
    }

    // What the face shows now: enabled sources with a parsed feed, in order of source number. The
    // Units share the feeds, so the result can go to a worker and outlive changes to the sources.
    std::vector<Unit> units() const
    {
        std::vector<Unit> out;
        for (const auto &[n, s] : sources) {
            if (!s.config.enabled)
                continue;
            if (!s.config.caldav()) {
                if (s.feed)
                    out.push_back({s.feed, {s.config.name, s.config.rgb, n * 100, n * 100}});
                continue;
            }
            int i = 0;
            for (const AccountCalendar &c : s.config.calendars) {
                // Counted before the enabled test, so switching one calendar off does not renumber
                // the ones after it. In source 3 the second calendar is 302 whether or not the
                // first is on; a plain feed with that number would be 300.
                ++i;
                if (!c.enabled)
                    continue;
                const auto f = s.feeds.find(QString::fromStdString(c.href));
                // The profile may list a calendar whose data is not loaded yet; it is left out
                // until a feed exists. A calendar without a colour of its own takes the account's.
                if (f != s.feeds.end() && f->second)
                    out.push_back({f->second, {c.name, c.rgb.value_or(s.config.rgb), n * 100 + i, n * 100 + i}});
            }
        }
        return out;
    }

    // The events changed (a fetch, a source or calendar switched): every
    // month is worked out again, and the alarms collected again.
    void rebuild(std::function<void()> shown = {})
    {
        // Raised before refresh reads it, so builds still running for the old events are dropped
        // when they return. The published index stays in place until the new one is ready, so the
        // face does not go blank in between.
        ++contentGeneration;
        months.clear();
        refresh(true, std::move(shown));
    }

    // The months of the wanted range that are not worked out yet are, off
    // the GUI thread; then the snapshot of the wanted months is shown.
    // shown (when given) runs once this build is shown or a newer one replaced it.
    void refresh(bool withAlarms = false, std::function<void()> shown = {})
    {
        // Nobody has asked for a range, yet there is something to build, for instance the alarms:
        // take today with the margin on both sides, 125 days in all.
        if (wantTo < wantFrom) {
            const int today = dayOf(QDate::currentDate());
            wantFrom = today - kMarginDays;
            wantTo = today + kMarginDays;
        }
        std::vector<std::pair<int, int>> missing; // month key, first day
        const QDate first = dateOf(wantFrom), last = dateOf(wantTo);
        // Starts at the first of the month that holds wantFrom, since tables are whole months: a
        // range from 20 January to 3 March builds January, February and March.
        for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1)) {
            const int key = MonthTables::monthKey(m.year(), m.month());
            if (!months.count(key))
                missing.emplace_back(key, dayOf(m));
        }
        withAlarms = withAlarms && reminders;
        // Everything wanted is at hand, so no worker is used and both the index and shown are
        // dealt with before this returns. After rebuild this is not reached, since months was just
        // emptied.
        if (missing.empty() && !withAlarms) {
            publish();
            if (shown)
                shown();
            return;
        }
        // Both numbers are taken before the job starts. gen tells whether the events are still the
        // same when it returns, request whether a newer range was asked for.
        const int gen = contentGeneration;
        const int request = ++requests;
        // Collected here and not in the job, because it reads sources.
        std::vector<Unit> us = units();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        pool.start([this, gen, request, missing, us, now, withAlarms, shown] {
            auto built = std::make_shared<std::vector<std::pair<int, std::shared_ptr<const EventTable>>>>();
            for (const auto &[key, firstDay] : missing) {
                int y, m, d;
                dayFromNumber(firstDay, &y, &m, &d);
                // The day before the first of the next month, which gets month lengths and
                // December right: for February 2024 it is 1 March minus one, the 29th.
                const int lastDay = dayOf(QDate(y, m, 1).addMonths(1)) - 1;
                auto table = std::make_shared<EventTable>();
                for (const Unit &u : us)
                    fillTable(*u.feed, u.meta, firstDay, lastDay, *table);
                // Sorted once, after all units have added their rows. The covered range is set for
                // a month without events too, so that month still counts as worked out.
                table->sort();
                table->setCovered(firstDay, lastDay);
                built->emplace_back(key, std::move(table));
            }
            auto alarms = std::make_shared<std::vector<std::pair<qint64, Reminder>>>();
            if (withAlarms)
                *alarms = collectAlarms(us, now);
            // The destructor waits for the pool, so q is alive here.
            QMetaObject::invokeMethod(q, [this, gen, request, built, alarms, withAlarms, shown] {
                // Events changed meanwhile: a newer build is on its way, and this one is dropped.
                if (gen == contentGeneration) {
                    // Stored even when a newer request is under way: the events are the same, so
                    // the tables are valid and spare a later build.
                    for (auto &[key, table] : *built)
                        months[key] = table;
                    // Reminders may have been switched off while this ran; without the second test
                    // the timer would be armed again.
                    if (withAlarms && reminders)
                        setDue(std::move(*alarms));
                    // With two threads an older request can finish last. The newest one listed
                    // every month it found missing, so it does not depend on the older one and is
                    // the one to publish.
                    if (request == requests)
                        publish();
                }
                if (shown)
                    shown();
            }, Qt::QueuedConnection);
        });
    }

    // The wanted months as the current snapshot; the others are let go.
    void publish()
    {
        const QDate first = dateOf(wantFrom), last = dateOf(wantTo);
        // The test below relies on month keys growing with the date, across a change of year too.
        const int lo = MonthTables::monthKey(first.year(), first.month());
        const int hi = MonthTables::monthKey(last.year(), last.month());
        auto snapshot = std::make_shared<MonthTables>();
        for (auto it = months.begin(); it != months.end();) {
            if (it->first < lo || it->first > hi) {
                // Trimmed to the wanted months, so paging far does not make the map grow. A
                // snapshot handed out earlier still holds its own tables.
                it = months.erase(it);
                continue;
            }
            snapshot->add(it->first, it->second);
            ++it;
        }
        // Replaced as a whole and never changed afterwards, so a reader that kept the old pointer
        // still sees a complete index.
        index = snapshot;
        emit q->indexChanged();
    }

    static std::vector<std::pair<qint64, Reminder>> collectAlarms(const std::vector<Unit> &us, qint64 now)
    {
        // Static because it runs on a worker: it gets copies and cannot reach the members by
        // mistake.
        std::vector<std::pair<qint64, Reminder>> out;
        // The expansion starts a day earlier than this, so that an event that began yesterday
        // still gives the alarms that fall due today, such as one set relative to its end.
        const int today = int(localWallTime(now) / 86400);
        for (const Unit &u : us)
            u.feed->expand(today - 1, today + kReminderLookaheadDays, [&](const Instance &in) {
                for (const Alarm &a : in.alarms) {
                    // An absolute alarm has its own time; the others are an offset in seconds from
                    // the start or the end. An offset of -900 on an event that starts at
                    // 1,700,000,000 gives 1,699,999,100, a quarter of an hour before.
                    const qint64 at = a.absolute ? a.atUtc : (a.relatedEnd ? in.endUtc : in.startUtc) + a.offset;
                    // The minute of grace keeps an alarm that fell due just before or during the
                    // collection; told prevents a second showing. The upper limit is 172,800
                    // seconds from now.
                    if (at < now - 60 || at > now + int64_t(kReminderLookaheadDays) * 86400)
                        continue;
                    Reminder r;
                    // Copied into the reminder, which outlives the instance it is taken from.
                    r.summary = QString::fromUtf8(in.summary.data(), qsizetype(in.summary.size()));
                    r.calendar = QString::fromStdString(u.meta.name);
                    r.at = QDateTime::fromSecsSinceEpoch(at);
                    // Rounds down, where integer division would round towards zero. A start at -1
                    // gives 0 from the division, and the remainder of -1 takes off one more: day
                    // -1, which is 31 December 1969.
                    const int startDay = int(in.start / 86400 - (in.start % 86400 < 0 ? 1 : 0));
                    r.day = dateOf(startDay);
                    r.allDay = in.allDay;
                    // Only the part on the first day is asked for, so an event over several days
                    // is told with the minutes of the day it starts. With no part it counts as the
                    // whole day, minutes 0 to 1440.
                    const std::vector<DayPart> parts = daysOf(in, startDay, startDay);
                    r.startMinute = parts.empty() ? 0 : parts.front().startMinute;
                    r.endMinute = parts.empty() ? 1440 : parts.front().endMinute;
                    r.audio = a.audio;
                    out.emplace_back(at, r);
                }
            });
        return out;
    }

    void setDue(std::vector<std::pair<qint64, Reminder>> alarms)
    {
        // The new list replaces the old one. What was already told is remembered apart from it, so
        // overlapping collections do no harm.
        due = std::move(alarms);
        scheduleReminders();
    }

    void scheduleReminders()
    {
        reminderTimer.stop();
        if (!reminders)
            return;
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        // With no alarm near, the timer still wakes after six hours, so that fireReminders
        // collects again and the look-ahead window moves on.
        qint64 next = nowMs + kReminderRecheckMs;
        // The same conditions as in fireReminders. If an alarm already told or too old counted
        // here, the timer would be set to zero again and again without anything to show.
        for (const auto &[at, r] : due)
            if (at * 1000 >= remindersSince * 1000 && !told.count({at, r.summary.toStdString()}))
                next = std::min(next, at * 1000);
        // An alarm already past gives a negative wait, which becomes 0 and fires on the next turn
        // of the event loop: 40 seconds late is -40000, clamped to 0.
        reminderTimer.start(int(std::clamp<qint64>(next - nowMs, 0, kReminderRecheckMs)));
    }

    void fireReminders()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        bool any = false;
        for (const auto &[at, r] : due) {
            if (at > now || at < remindersSince)
                continue;
            // insert reports false for a pair that is already there, so this both tests and marks
            // the alarm as told.
            if (!told.insert({at, r.summary.toStdString()}).second)
                continue;
            any = true;
            emit q->reminderDue(r);
        }
        // Also the case when the timer, which is a coarse one, wakes slightly early: the alarm is
        // not due yet, is collected again, and the timer is set for the rest of the wait.
        if (!any) {
            rebuild(); // woken to look further ahead: collect the alarms again
            return;
        }
        scheduleReminders();
    }

    // Reads the cached copies off the GUI thread, then shows them.
    void loadCaches(std::function<void()> then)
    {
        std::vector<SourceConfig> configs;
        for (const auto &[n, s] : sources)
            if (!s.cacheLoaded)
                configs.push_back(s.config);
        // Nothing to read, but then still runs from the event loop and not inside this call, as it
        // does after a real load.
        if (configs.empty()) {
            QTimer::singleShot(0, q, then);
            return;
        }
        pool.start([this, configs, then] {
            struct Loaded {
                int number;
                std::string url;
                CachedSource cached;
                std::shared_ptr<const Feed> feed;
                std::map<QString, std::shared_ptr<const Feed>> feeds;
                bool copy = true; // else only the state of a source that has none
            };
            auto loaded = std::make_shared<std::vector<Loaded>>();
            for (const SourceConfig &c : configs) {
                auto cached = LoadCache(c);
                if (!cached) {
                    // There is no copy, but the last run may have left an error; it is passed on
                    // so the list can show it before the first fetch ends.
                    if (const auto state = LoadCacheState(c); state && !state->lastError.isEmpty()) {
                        Loaded l{c.number, c.url, {}, nullptr, {}, false};
                        l.cached.lastError = state->lastError;
                        loaded->push_back(std::move(l));
                    }
                    continue;
                }
                Loaded l{c.number, c.url, *cached, nullptr, {}};
                if (c.caldav()) {
                    for (const CachedCalendar &cal : cached->calendars) {
                        auto f = Feed::parse(FeedText(cal, c.entriesCalendar).toStdString());
                        if (options.warm)
                            Warm(*f);
                        // The key must be the same text that mergeCalendars and check write as the
                        // calendar's href, since units() looks the feed up by it.
                        l.feeds[cal.url.toString()] = f;
                    }
                    // Only after the loop above, which parses these texts.
                    DropObjectTexts(l.cached);
                } else {
                    l.feed = Feed::parse(cached->text.toStdString());
                    if (options.warm)
                        Warm(*l.feed);
                }
                // The feed is parsed and the text stays on disk, so holding it as well would
                // double the memory.
                l.cached.text.clear();
                loaded->push_back(std::move(l));
            }
            ReturnFreedMemory();
            QMetaObject::invokeMethod(q, [this, loaded, then, configs] {
                // Marked for every source that was tried, with or without a copy. The address is
                // compared because the source may have been edited while the files were read.
                for (const SourceConfig &c : configs)
                    if (auto it = sources.find(c.number); it != sources.end() && it->second.config.url == c.url)
                        it->second.cacheLoaded = true;
                for (Loaded &l : *loaded) {
                    auto it = sources.find(l.number);
                    // A source replaced meanwhile, or fetched already, keeps what it has.
                    if (it == sources.end() || it->second.config.url != l.url || it->second.cached.lastUpdate.isValid())
                        continue;
                    Source &s = it->second;
                    // An error already recorded in this run is newer than the one from the cache
                    // and stays.
                    if (s.lastError.isEmpty())
                        s.lastError = l.cached.lastError; // the last run's, until this one's first fetch
                    if (!l.copy)
                        continue;
                    s.cached = std::move(l.cached);
                    s.feed = l.feed;
                    s.feeds = std::move(l.feeds);
                }
                emit q->sourcesChanged();
                // The build goes on in the background, so then runs before the cached events are
                // on the face; fetches started there do not wait for it.
                rebuild();
                if (then)
                    then();
            }, Qt::QueuedConnection);
        });
    }

    void withPassword(int number, std::function<void(std::optional<QString>)> then)
    {
        // The source must exist, or at() throws. then gets an empty string when no sign-in is
        // needed, the password when one is known, and nullopt when the user has to be asked first.
        Source &s = sources.at(number);
        if (s.config.user.empty()) {
            then(QString());
            return;
        }
        // Here, as without a user, then runs inside this call; the other ways may answer later.
        // Callers must be ready for both.
        if (auto p = passwords.find(number); p != passwords.end()) {
            then(p->second);
            return;
        }
        const QString url = QString::fromStdString(s.config.url), user = QString::fromStdString(s.config.user);
        const auto ask = [this, number, url, user, then] {
            // The signal goes out once per source, so a timer that fetches every few minutes does
            // not bring up a prompt each time. then still gets nullopt each time, so the fetch
            // ends with an error.
            if (!asked.count(number)) {
                asked.insert(number);
                emit q->passwordNeeded(number, url, user);
            }
            then(std::nullopt);
        };
        if (!options.useSecretService) {
            ask();
            return;
        }
        secrets.check([this, number, url, user, then, ask](bool available) {
            emit q->secretServiceChecked(available);
            if (!available) {
                ask();
                return;
            }
            secrets.lookup(url, user, [this, number, then, ask](std::optional<QString> pw, QString) {
                if (!pw) {
                    ask();
                    return;
                }
                // Remembered for the session, so later fetches do not go through the Secret
                // Service again.
                passwords[number] = *pw;
                then(*pw);
            });
        });
    }

    void watchFile(const Source &s)
    {
        if (!options.watchFiles || !IsLocalSource(s.config.url))
            return;
        const QString path = SourceUrl(s.config.url).toLocalFile();
        // QFileSystemWatcher stops watching a file that is removed or replaced, so this is called
        // again after each change. A file that does not exist yet is left to the watch on its
        // folder.
        if (!watcher.files().contains(path) && QFileInfo::exists(path))
            watcher.addPath(path);
        // Editors that save by rename replace the file: the folder tells of it.
        const QString dir = QFileInfo(path).absolutePath();
        if (!watcher.directories().contains(dir))
            watcher.addPath(dir);
    }

    void fileChanged(const QString &path)
    {
        // Goes through all sources, because several files may lie in one folder. A folder's signal
        // does not name the file, so a change to a neighbour also causes a fetch.
        for (auto &[n, s] : sources) {
            if (!IsLocalSource(s.config.url))
                continue;
            const QString file = SourceUrl(s.config.url).toLocalFile();
            if (file == path || QFileInfo(file).absolutePath() == path) {
                // The watch first, then the fetch, so that a change made while the file is being
                // read is noticed too.
                watchFile(s);
                fetch(n);
            }
        }
    }

    void fetch(int number, std::function<void()> whenDone = {})
    {
        auto it = sources.find(number);
        // whenDone is not called for a source that is gone; a caller that counts answers needs its
        // own time limit, as updateAll has.
        if (it == sources.end())
            return;
        Source &s = it->second;
        // Added before the test for a running fetch, so a caller that joins late is still told.
        if (whenDone)
            s.waiting.push_back(std::move(whenDone));
        // Any number of calls during a fetch become one more fetch after it, which picks up what
        // changed since the first one began.
        if (s.fetching) {
            s.again = true;
            return;
        }
        // A source that is switched off is not fetched, but those waiting for it are told at once.
        if (!s.config.enabled) {
            finishFetch(number);
            return;
        }
        // Set before the password is looked up, which may take a while: a second call in that time
        // must join this fetch and not start another.
        s.fetching = true;
        withPassword(number, [this, number](std::optional<QString> password) {
            // Looked up again, because the answer can come after the source was removed; a
            // reference kept from above would dangle.
            auto it = sources.find(number);
            if (it == sources.end())
                return;
            if (!password) {
                it->second.lastError = QStringLiteral("パスワードが必要です");
                // Cleared before finishFetch, which may start the repeated fetch and would
                // otherwise find this one still running.
                it->second.fetching = false;
                emit q->sourcesChanged();
                finishFetch(number);
                return;
            }
            const std::string url = it->second.config.url;
            // The current copy goes along so the server can answer that nothing changed. The
            // address is kept with the callback to tell later whether the source is still the
            // same.
            fetcher.fetch(it->second.config, *password, it->second.cached, true,
                          [this, number, url](const FetchOutcome &out) { fetched(number, url, out); });
        });
    }

    // Source number, if it still has the address a fetch started from: a
    // source removed or edited meanwhile takes no outcome of the old one.
    Source *stillThere(int number, const std::string &url)
    {
        auto it = sources.find(number);
        return it == sources.end() || it->second.config.url != url ? nullptr : &it->second;
    }

    // shown (when given) runs once the outcome is on the face.
    void fetched(int number, const std::string &url, const FetchOutcome &out, std::function<void()> shown = {})
    {
        Source *source = stillThere(number, url);
        // shown is called although nothing is stored: check answers its caller through it, and
        // that caller must not wait for ever.
        if (!source) {
            if (shown)
                shown();
            return;
        }
        Source &s = *source;
        s.lastError = out.error;
        if (out.signInRefused)
            passwords.erase(number); // a stored one that no longer works is asked again
        if (!out.error.isEmpty() || !out.changed) {
            // An unchanged answer (304, the same ctag) means the copy is current as of now.
            if (out.error.isEmpty())
                s.cached.lastUpdate = out.cached.lastUpdate;
            s.cached.lastError = out.error;
            // A failure passes an invalid time with the error, so no new update time is claimed.
            // It goes through writes to keep its place among the other writes of the cache.
            writes.start([config = s.config, at = out.error.isEmpty() ? s.cached.lastUpdate : QDateTime(),
                          error = out.error] { SaveCacheState(config, at, error); });
            s.fetching = false;
            emit q->sourcesChanged();
            finishFetch(number);
            if (shown)
                shown();
            return;
        }
        // Copies for the job. The config is the one the fetch was made with, so the cache is
        // written for that address even if the source is edited meanwhile.
        const SourceConfig config = s.config;
        const CachedSource cached = out.cached;
        // An account's texts kept only in its cache file are read back from it,
        // so its reading goes in the order of the cache's writes.
        (config.caldav() ? writes : pool).start([this, number, url, config, cached, shown] {
            auto result = std::make_shared<CachedSource>(cached);
            result->lastError.clear();
            std::shared_ptr<const Feed> feed;
            auto feeds = std::make_shared<std::map<QString, std::shared_ptr<const Feed>>>();
            if (config.caldav()) {
                // Must come before FeedText: objects the server reported as unchanged may carry no
                // text of their own here.
                FillObjectTexts(config, *result);
                int skipped = 0;
                for (const CachedCalendar &cal : result->calendars) {
                    auto f = Feed::parse(FeedText(cal, config.entriesCalendar).toStdString());
                    if (options.warm)
                        Warm(*f);
                    skipped += f->skipped();
                    (*feeds)[cal.url.toString()] = f;
                }
                result->skipped = skipped;
            } else {
                feed = Feed::parse(cached.text.toStdString());
                if (options.warm)
                    Warm(*feed);
                result->skipped = feed->skipped();
            }
            if (config.caldav()) {
                SaveCache(config, *result); // on the writes' thread already
                DropObjectTexts(*result);
            } else {
                // The text goes with the write, which keeps it only until it is on disk.
                writes.start([config, copy = *result] { SaveCache(config, copy); });
            }
            // Cleared only after the write above took its copy; what goes back to the service's
            // thread needs the parsed feed and not the text.
            result->text.clear();
            ReturnFreedMemory();
            QMetaObject::invokeMethod(q, [this, number, url, result, feed, feeds, shown] {
                // Asked a second time, because parsing took a while and the source may have been
                // edited or removed since the first test.
                Source *source = stillThere(number, url);
                if (!source) {
                    if (shown)
                        shown();
                    return;
                }
                Source &s = *source;
                s.cached = *result;
                s.cacheLoaded = true;
                if (s.config.caldav()) {
                    s.feeds = *feeds;
                    // Needs s.cached from above, and must run before rebuild, because units() goes
                    // by the calendar list in the config.
                    mergeCalendars(number);
                } else {
                    s.feed = feed;
                }
                s.fetching = false;
                emit q->sourcesChanged();
                rebuild(shown);
                // Last, so those waiting find the new copy in place and the source free for
                // another fetch. They do not wait for the months, which are still being built;
                // shown does.
                finishFetch(number);
            }, Qt::QueuedConnection);
        });
    }

    // The account's calendars as the server now has them, on/off kept; written when they changed.
    void mergeCalendars(int number)
    {
        Source &s = sources.at(number);
        std::vector<AccountCalendar> list;
        for (const CachedCalendar &c : s.cached.calendars) {
            AccountCalendar a;
            a.href = c.url.toString().toStdString();
            a.name = c.name.toStdString();
            if (c.color)
                a.rgb = rgbOf(*c.color);
            // Matched by href, so a calendar renamed on the server keeps its switch. One not seen
            // before keeps the default of AccountCalendar.
            for (const AccountCalendar &old : s.config.calendars)
                if (old.href == a.href)
                    a.enabled = old.enabled;
            list.push_back(std::move(a));
        }
        // Compared position by position, so a new order counts as a change too; the position
        // decides the number a calendar gets in units().
        bool same = list.size() == s.config.calendars.size();
        for (std::size_t i = 0; same && i < list.size(); ++i) {
            const AccountCalendar &a = list[i], &b = s.config.calendars[i];
            same = a.href == b.href && a.name == b.name && a.rgb == b.rgb && a.enabled == b.enabled;
        }
        // The usual case, which spares the profile a write after each fetch.
        if (same)
            return;
        s.config.calendars = std::move(list);
        WriteSource(store, s.config);
    }

    void finishFetch(int number)
    {
        auto it = sources.find(number);
        if (it == sources.end())
            return;
        Source &s = it->second;
        // The waiting callbacks stay in place for the repeated fetch, so someone who asked during
        // a fetch is told after one that began later than the question.
        if (s.again) {
            s.again = false;
            fetch(number);
            return;
        }
        // Moved into a local list first: a callback may call fetch, which adds to s.waiting, or
        // remove the source altogether. clear() then gives the moved-from vector a known state.
        auto waiting = std::move(s.waiting);
        s.waiting.clear();
        for (auto &f : waiting)
            f();
    }

    void startTimer(int number)
    {
        Source &s = sources.at(number);
        if (!options.timers)
            return;
        // One timer per source, made on first use. Calling this again restarts it, which is how an
        // edited interval takes effect.
        if (!s.timer) {
            s.timer = std::make_unique<QTimer>();
            QObject::connect(s.timer.get(), &QTimer::timeout, q, [this, number] { fetch(number); });
        }
        // The longest interval fieldsProblem lets through is 10,080 minutes, or 604,800,000 ms,
        // which fits an int.
        s.timer->start(s.config.refreshMinutes * 60 * 1000);
    }

    SourceInfo info(const Source &s) const
    {
        SourceInfo i;
        i.number = s.config.number;
        i.name = QString::fromStdString(s.config.name);
        i.url = HttpClient::withoutCredentials(QUrl(QString::fromStdString(s.config.url))).toString();
        // A file's path is shown as it was entered, not as it would look after going through a
        // URL.
        if (IsLocalSource(s.config.url))
            i.url = QString::fromStdString(s.config.url);
        i.kind = s.config.caldav() ? QStringLiteral("caldav") : QStringLiteral("ics");
        i.user = QString::fromStdString(s.config.user);
        i.color = QColor::fromRgb(s.config.rgb);
        i.enabled = s.config.enabled;
        i.refreshMinutes = s.config.refreshMinutes;
        // The stored time is shown in local time; a source never fetched keeps an invalid one.
        i.lastUpdate = s.cached.lastUpdate.isValid() ? s.cached.lastUpdate.toLocalTime() : QDateTime();
        i.lastError = s.lastError;
        i.skippedEvents = s.cached.skipped;
        for (const AccountCalendar &c : s.config.calendars)
            i.calendars << CalendarInfo{QString::fromStdString(c.href), QString::fromStdString(c.name),
                                        QColor::fromRgb(c.rgb.value_or(s.config.rgb)), c.enabled};
        return i;
    }

    // Checks a new or changed source by one fetch; on success it is stored.
    void check(int number, SourceConfig config, const QString &password, bool keepPassword,
               std::function<void(const QString &)> done);
};

CalendarService::CalendarService(const std::string &profilePath, QObject *parent, ServiceOptions options)
    : QObject(parent), d(std::make_unique<Impl>(this, profilePath, options))
{
}

// Defaulted here and not in the header, because destroying the unique_ptr needs the complete Impl.
CalendarService::~CalendarService() = default;

void CalendarService::start()
{
    if (d->started)
        return;
    // Set even when there are no sources: one added later gets its watch, timer and first fetch
    // from check, so start has nothing more to do for it.
    d->started = true;
    if (d->sources.empty())
        return;
    // The copies first, so that the fetches are conditional on them.
    d->loadCaches([this] {
        for (auto &[n, s] : d->sources) {
            d->watchFile(s);
            d->fetch(n);
            d->startTimer(n);
        }
    });
}

std::shared_ptr<const DayIndex> CalendarService::index() const
{
    // A finished snapshot that later builds replace but do not alter; ask again after
    // indexChanged.
    return d->index;
}

void CalendarService::prepare(QDate from, QDate to)
{
    if (!from.isValid() || !to.isValid() || d->sources.empty())
        return;
    // The ends may come in either order; the tests below need from to be the earlier one.
    if (to < from)
        std::swap(from, to);
    // Covered already: nothing to do. Otherwise the new range with room on
    // both sides, and only that, so the index stays the size of a few pages.
    if (d->wantFrom <= dayOf(from) && dayOf(to) <= d->wantTo)
        return;
    // Asked for March 2025, this wants 29 December 2024 to 1 June 2025. Paging to April or May is
    // then covered and builds nothing, while June goes past the end and sets a new range.
    const int f = dayOf(from) - kMarginDays, t = dayOf(to) + kMarginDays;
    d->wantFrom = f;
    d->wantTo = t;
    d->refresh();
}

bool CalendarService::hasSources() const
{
    return !d->sources.empty();
}

QList<SourceInfo> CalendarService::sources() const
{
    QList<SourceInfo> out;
    for (const auto &[n, s] : d->sources)
        out << d->info(s);
    return out;
}

// Nothing of an existing source changes until the fetch has succeeded, so a wrong address or
// password leaves it as it was. After that the profile is written, the source in memory replaced,
// and the outcome sent through fetched() like that of any other fetch; done follows once it is
// shown.
void CalendarService::Impl::check(int number, SourceConfig config, const QString &password, bool keepPassword,
                                  std::function<void(const QString &)> done)
{
    const auto proceed = [this, number, config, done, keepPassword](const QString &pw) {
        // An empty copy, so the request is not conditional and the answer brings the whole
        // content.
        fetcher.fetch(config, pw, CachedSource{}, false, [this, number, config, pw, done, keepPassword](const FetchOutcome &out) {
            if (!out.error.isEmpty()) {
                done(out.error);
                return;
            }
            if (sources.count(number) && sources.at(number).config.url != config.url)
                RemoveCache(sources.at(number).config);
            SourceConfig stored = config;
            if (stored.caldav()) {
                for (const CachedCalendar &c : out.cached.calendars) {
                    AccountCalendar a;
                    a.href = c.url.toString().toStdString();
                    a.name = c.name.toStdString();
                    if (c.color)
                        a.rgb = rgbOf(*c.color);
                    if (auto old = sources.find(number); old != sources.end())
                        for (const AccountCalendar &o : old->second.config.calendars)
                            if (o.href == a.href)
                                a.enabled = o.enabled;
                    stored.calendars.push_back(a);
                }
            }
            // Before the source in memory is touched: if the profile cannot be written, the
            // running source keeps its settings.
            if (!WriteSource(store, stored)) {
                done(QStringLiteral("設定ファイルに書き込めません"));
                return;
            }
            // Creates the entry for a new source. Its config is then empty, which the test of
            // previous.url below uses to tell adding from editing.
            Source &s = sources[number];
            const SourceConfig previous = s.config;
            s.config = stored;
            s.lastError.clear();
            s.cached = CachedSource{};
            s.feed.reset();
            s.feeds.clear();
            // The copy from this fetch is on its way, so loadCaches must not put an older file's
            // copy in its place.
            s.cacheLoaded = true;
            if (!stored.user.empty())
                passwords[number] = pw;
            // Allows the prompt again, should the password just accepted stop working later.
            asked.erase(number);
            // Secrets are looked up by address and user, so after a change of either the old entry
            // would be left behind. A new source or one without a user had none.
            if (options.useSecretService && !previous.url.empty()
                && (previous.url != stored.url || previous.user != stored.user) && !previous.user.empty())
                secrets.clear(QString::fromStdString(previous.url), QString::fromStdString(previous.user), [](QString) {});
            watchFile(s);
            startTimer(number);
            // Told once the first copy is on the face and the password is where it goes.
            const auto stored_ = [this, stored, pw, done, keepPassword] {
                // A kept password is already where it was found, so there is nothing to store. The
                // same goes when there is no user or the Secret Service is not in use.
                if (keepPassword || stored.user.empty() || !options.useSecretService) {
                    done(QString());
                    return;
                }
                secrets.check([this, stored, pw, done](bool available) {
                    if (!available) {
                        done(QString());
                        return;
                    }
                    secrets.store(QString::fromStdString(stored.url), QString::fromStdString(stored.user), pw,
                                  QStringLiteral("Ondrel: %1").arg(QString::fromStdString(stored.name)),
                                  [this, number = stored.number, done](QString error) {
                                      // The source works; only a later start will have to ask again.
                                      if (!error.isEmpty() && sources.count(number)) {
                                          sources.at(number).lastError = error;
                                          emit q->sourcesChanged();
                                      }
                                      done(QString());
                                  });
                });
            };
            // Marked as changed so that fetched() takes the way that parses and saves; the copy
            // and the feeds were just emptied, and the short way would leave them so.
            FetchOutcome first = out;
            first.changed = true;
            fetched(number, stored.url, first, stored_);
        });
    };
    // A password typed in is used as it is; no user means none is needed; and for a new place an
    // empty one is simply tried. What remains is an edit with the password field left blank, for
    // which the known password is looked up.
    if (!password.isEmpty() || config.user.empty() || !keepPassword) {
        proceed(password);
        return;
    }
    withPassword(number, [proceed, done](std::optional<QString> pw) {
        if (!pw) {
            done(QStringLiteral("パスワードが必要です"));
            return;
        }
        proceed(*pw);
    });
}

namespace {

// Returns an empty string when the fields are in order. config is written only after all tests
// have passed; its number, colour and calendars are left to the caller.
QString fieldsProblem(const SourceFields &fields, SourceConfig *config)
{
    const std::string address = fields.url.trimmed().toStdString();
    QUrl url = SourceUrl(address);
    if (address.empty() || !url.isValid())
        return QStringLiteral("アドレスが正しくありません（https://、webcal:// またはファイルのパス）");
    if (fields.caldav && url.isLocalFile())
        return QStringLiteral("CalDAV にはサーバーのアドレスが要ります");
    // A user typed into the field wins over one in the address.
    QString user = fields.user.trimmed();
    if (user.isEmpty() && !url.userName().isEmpty())
        user = url.userName();
    // A password in the address would end up in the profile: it never goes there.
    QString stored = url.isLocalFile() ? fields.url.trimmed()
                                       : HttpClient::withoutCredentials(QUrl(fields.url.trimmed())).toString(QUrl::FullyEncoded);
    // Counted in the encoded form for servers, where a Japanese character in the path takes nine
    // characters, as three escaped bytes.
    if (stored.size() > 254)
        return QStringLiteral("アドレスが長すぎます（254 文字まで）");
    config->url = stored.toStdString();
    config->user = user.toStdString();
    config->kind = fields.caldav ? "caldav" : "ics";
    // Without a name, a file gives its own without the last suffix, so work.2024.ics becomes
    // work.2024, and a server gives its host.
    config->name = fields.name.trimmed().isEmpty() ? (url.isLocalFile() ? QFileInfo(url.toLocalFile()).completeBaseName()
                                                                     : url.host())
                                                        .toStdString()
                                                 : fields.name.trimmed().toStdString();
    // From one minute to a week, 10,080 minutes; 0 becomes 1, as a timer of 0 would fetch without
    // pause.
    config->refreshMinutes = std::clamp(fields.refreshMinutes, 1, 7 * 24 * 60);
    return QString();
}

} // namespace

void CalendarService::addSource(const SourceFields &fields, const QString &password,
                                std::function<void(const QString &error)> done)
{
    std::vector<SourceConfig> configs;
    for (const auto &[n, s] : d->sources)
        configs.push_back(s.config);
    const int number = FreeSourceNumber(configs);
    // 0 means that no number is free. done is called from the event loop, so that it does not run
    // before addSource has returned.
    if (number == 0) {
        QTimer::singleShot(0, this, [done] { done(QStringLiteral("カレンダーは 16 個までです")); });
        return;
    }
    SourceConfig config;
    config.number = number;
    const QString problem = fieldsProblem(fields, &config);
    if (!problem.isEmpty()) {
        QTimer::singleShot(0, this, [done, problem] { done(problem); });
        return;
    }
    // Compared after fieldsProblem has put the address in its stored form. The same address with
    // another user is a different calendar.
    for (const SourceConfig &c : configs)
        if (c.url == config.url && c.user == config.user) {
            QTimer::singleShot(0, this, [done] { done(QStringLiteral("このカレンダーはもうあります")); });
            return;
        }
    // Taken from the raw field, because fieldsProblem has already stripped the password from the
    // address that is kept.
    QString pw = password;
    if (pw.isEmpty())
        pw = QUrl(fields.url.trimmed()).password();
    config.rgb = fields.color.isValid() ? rgbOf(fields.color) : DefaultColor(number);
    d->check(number, config, pw, false, [this, done](const QString &error) {
        if (error.isEmpty()) {
            emit sourcesChanged();
        }
        done(error);
    });
}

void CalendarService::editSource(int number, const SourceFields &fields, const QString &password,
                                 std::function<void(const QString &error)> done)
{
    auto it = d->sources.find(number);
    if (it == d->sources.end()) {
        QTimer::singleShot(0, this, [done] { done(QStringLiteral("そのカレンダーはありません")); });
        return;
    }
    // Starts from the stored config, so what the form does not hold, such as the number, stays as
    // it was.
    SourceConfig config = it->second.config;
    const QString problem = fieldsProblem(fields, &config);
    if (!problem.isEmpty()) {
        QTimer::singleShot(0, this, [done, problem] { done(problem); });
        return;
    }
    if (fields.color.isValid())
        config.rgb = rgbOf(fields.color);
    // Calendars of another address mean nothing here, and their switches must not carry over.
    if (config.url != it->second.config.url)
        config.calendars.clear();
    // A blank password means unchanged only for the same address and user. Elsewhere the old one
    // is not looked up, so it is not sent to a different server.
    const bool samePlace = config.url == it->second.config.url && config.user == it->second.config.user;
    d->check(number, config, password, password.isEmpty() && samePlace, [this, done](const QString &error) {
        if (error.isEmpty())
            emit sourcesChanged();
        done(error);
    });
}

void CalendarService::removeSource(int number, std::function<void()> done)
{
    auto it = d->sources.find(number);
    if (it == d->sources.end()) {
        if (done)
            QTimer::singleShot(0, this, done);
        return;
    }
    // A copy, because the jobs and callbacks below run after the source is erased.
    const SourceConfig config = it->second.config;
    RemoveSource(d->store, number);
    // Through writes, so it comes after the cache writes already queued there, which would
    // otherwise bring the file back.
    d->writes.start([config] { RemoveCache(config); });
    if (!config.user.empty() && d->options.useSecretService)
        d->secrets.check([this, config, done](bool available) {
            if (!available) {
                if (done)
                    done();
                return;
            }
            d->secrets.clear(QString::fromStdString(config.url), QString::fromStdString(config.user),
                             [done](QString) {
                                 if (done)
                                     done();
                             });
        });
    else if (done)
        QTimer::singleShot(0, this, done);
    // Takes the timer and the waiting callbacks along. A fetch still under way finds no source
    // when it returns and its outcome is dropped.
    d->sources.erase(it);
    d->passwords.erase(number);
    d->asked.erase(number);
    emit sourcesChanged();
    d->rebuild();
}

void CalendarService::setCalendarEnabled(int number, const QString &href, bool on)
{
    auto it = d->sources.find(number);
    if (it == d->sources.end())
        return;
    SourceConfig &c = it->second.config;
    bool changed = false;
    // An empty href means the source itself; otherwise the calendar of an account with that href
    // is switched.
    if (href.isEmpty()) {
        changed = c.enabled != on;
        c.enabled = on;
    }
    for (AccountCalendar &a : c.calendars)
        if (QString::fromStdString(a.href) == href && a.enabled != on) {
            a.enabled = on;
            changed = true;
        }
    if (!changed)
        return;
    WriteSource(d->store, c);
    // Told after this returns: a list that calls this from its own item's
    // change must not be rebuilt under that item.
    QMetaObject::invokeMethod(this, [this] { emit sourcesChanged(); }, Qt::QueuedConnection);
    // Works from the feeds in memory: those of calendars switched off are kept, so switching one
    // on needs no fetch.
    d->rebuild();
    // A source is not fetched while it is off, so its copy may be old when it comes back on.
    if (on && href.isEmpty())
        d->fetch(number);
}

void CalendarService::updateNow()
{
    for (auto &[n, s] : d->sources)
        d->fetch(n);
}

void CalendarService::updateAll(int timeoutMs, std::function<void(const QStringList &late)> done)
{
    // Shared by the time limit and the callback of each fetch, whichever comes last.
    struct Wait {
        std::set<int> pending;
        bool over = false;
        std::function<void(const QStringList &)> done;
    };
    auto w = std::make_shared<Wait>();
    w->done = std::move(done);
    // Filled completely before any fetch starts, so the first answer cannot find the set empty and
    // end the wait early. Sources that are off are not waited for.
    for (const auto &[n, s] : d->sources)
        if (s.config.enabled)
            w->pending.insert(n);
    const auto finish = [this, w] {
        // Reached from the last answer and from the time limit; only the first of the two counts.
        // A fetch that failed has answered as well, so late names just those still running.
        if (w->over)
            return;
        w->over = true;
        QStringList late;
        for (int n : w->pending)
            if (auto it = d->sources.find(n); it != d->sources.end())
                late << QString::fromStdString(it->second.config.name);
        w->done(late);
    };
    if (w->pending.empty()) {
        QTimer::singleShot(0, this, finish);
        return;
    }
    // Started before the caches are read, so that time counts towards the limit.
    QTimer::singleShot(timeoutMs, this, finish);
    d->loadCaches([this, w, finish] {
        // A copy, because a fetch can end inside the call, for instance when a password is
        // missing, and then erases from pending while this loop runs.
        const std::set<int> all = w->pending;
        for (int n : all)
            d->fetch(n, [w, n, finish] {
                w->pending.erase(n);
                if (w->pending.empty())
                    finish();
            });
    });
}

std::shared_ptr<const DayIndex> CalendarService::eventsBetween(QDate from, QDate to) const
{
    // Built on the calling thread for just these days, both included. It neither uses nor changes
    // the months and the published index.
    auto table = std::make_shared<EventTable>();
    const int f = dayOf(from), t = dayOf(to);
    for (const Unit &u : d->units())
        fillTable(*u.feed, u.meta, f, t, *table);
    table->sort();
    table->setCovered(f, t);
    return table;
}

void CalendarService::setRemindersEnabled(bool on)
{
    if (d->reminders == on)
        return;
    d->reminders = on;
    if (on) {
        // Alarms due before this moment are not told, so switching on does not bring up old ones.
        // The rebuild then collects the alarms and arms the timer.
        d->remindersSince = QDateTime::currentSecsSinceEpoch();
        d->rebuild();
    } else {
        // A collection still running finds reminders off when it returns and is ignored. What was
        // told stays remembered, so switching off and on again repeats nothing.
        d->reminderTimer.stop();
        d->due.clear();
    }
}

bool CalendarService::secretServiceAvailable() const
{
    // Until the first check has answered, this counts as not available.
    return d->options.useSecretService && d->secrets.available().value_or(false);
}

void CalendarService::providePassword(int number, const QString &password)
{
    if (!d->sources.count(number))
        return;
    // Kept for this session only. If a fetch is running, the call below makes it repeat with the
    // new password.
    d->passwords[number] = password;
    d->fetch(number);
}

} // namespace ondrel::calendars
