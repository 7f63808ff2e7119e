// SPDX-License-Identifier: MIT
#include "calendars/sourcefetch.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <memory>

namespace ondrel::calendars {

namespace {

// Fetches one source and hands back either a new copy or the old one with an error. fetch sends
// plain feeds to fetchFeed, which passes local paths on to fetchFile, and CalDAV accounts to
// fetchAccount. An account update is a chain of callbacks sharing one AccountJob: find the home if
// none is saved, list the calendars, then take them one by one through nextCalendar, which reuses,
// syncs or fully queries each. The new copy is built beside the old one and handed out only if the
// whole chain succeeds; finish ends the chain on either path.
bool looksLikeCalendar(const QByteArray &body)
{
    // The first lines, not the whole body: an HTML page that quotes one is no calendar.
    const QByteArray head = body.left(4096).trimmed().toUpper();
    // A file may open with a UTF-8 byte order mark, which trimmed() leaves in place. The literal
    // is split because B and E are hex digits and would otherwise be read as part of the last
    // escape.
    return head.startsWith("BEGIN:VCALENDAR") || head.startsWith("\xEF\xBB\xBF" "BEGIN:VCALENDAR");
}

const QString kNotCalendar = QStringLiteral("カレンダーではありません");

} // namespace

bool IsLocalSource(const std::string &address)
{
    return address.rfind("file:", 0) == 0 || address.rfind('/', 0) == 0;
}

QUrl SourceUrl(const std::string &address)
{
    const QString a = QString::fromStdString(address).trimmed();
    // Paths skip the URL parser, where a # in a file name would start a fragment.
    if (a.startsWith(QLatin1Char('/')))
        return QUrl::fromLocalFile(a);
    QUrl u(a, QUrl::StrictMode);
    if (!u.isValid())
        return QUrl();
    const QString scheme = u.scheme().toLower();
    if (scheme == QLatin1String("webcal") || scheme == QLatin1String("webcals"))
        u.setScheme(QStringLiteral("https"));
    else if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("file"))
        return QUrl();
    if (u.scheme() != QLatin1String("file") && u.host().isEmpty())
        return QUrl();
    return u;
}

SourceFetcher::SourceFetcher(int timeoutMs, QObject *parent)
    : QObject(parent), m_timeoutMs(timeoutMs), m_http(this)
{
    m_files.setMaxThreadCount(1);
}

SourceFetcher::~SourceFetcher()
{
    // File reads are bounded by the size check; let them end before their receiver goes.
    m_files.waitForDone();
}

void SourceFetcher::fetch(const SourceConfig &source, const QString &password, const CachedSource &old,
                          bool conditional, std::function<void(const FetchOutcome &)> done)
{
    if (source.caldav())
        fetchAccount(source, password, old, conditional, std::move(done));
    else
        fetchFeed(source, password, old, conditional, std::move(done));
}

void SourceFetcher::fetchFile(const QUrl &url, const CachedSource &old,
                              std::function<void(const FetchOutcome &)> done)
{
    const QString path = url.toLocalFile();
    QPointer<SourceFetcher> self(this);
    m_files.start([this, path, old, done] {
        FetchOutcome out;
        // The old copy goes in first, so each failure below returns it untouched.
        out.cached = old;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            out.error = f.exists() ? QStringLiteral("ファイルを読めません") : QStringLiteral("見つかりません");
        } else if (f.size() > kMaxAnswerBytes) {
            out.error = QStringLiteral("ファイルが大きすぎます（%1 MB を超えています）").arg(kMaxAnswerBytes >> 20);
        } else {
            // One byte over the limit is asked for, so a file that grew after the size check is
            // noticed: exactly the limit passes, one more fails.
            const QByteArray text = f.read(kMaxAnswerBytes + 1);
            if (text.size() > kMaxAnswerBytes)
                out.error = QStringLiteral("ファイルが大きすぎます（%1 MB を超えています）").arg(kMaxAnswerBytes >> 20);
            else if (!looksLikeCalendar(text))
                out.error = kNotCalendar;
            else {
                out.cached.digest = TextDigest(text);
                out.changed = out.cached.digest != old.digest;
                out.cached.text = text;
                out.cached.lastUpdate = QDateTime::currentDateTimeUtc();
            }
        }
        // The destructor waits for this job, so the receiver is alive here.
        QMetaObject::invokeMethod(this, [done, out] { done(out); }, Qt::QueuedConnection);
    });
}

void SourceFetcher::fetchFeed(const SourceConfig &source, const QString &password, const CachedSource &old,
                              bool conditional, std::function<void(const FetchOutcome &)> done)
{
    const QUrl url = SourceUrl(source.url);
    if (!url.isValid()) {
        FetchOutcome out;
        out.cached = old;
        out.error = QStringLiteral("アドレスが正しくありません");
        QMetaObject::invokeMethod(this, [done, out] { done(out); }, Qt::QueuedConnection);
        return;
    }
    if (url.isLocalFile()) {
        fetchFile(url, old, std::move(done));
        return;
    }
    HttpRequest rq;
    rq.url = url;
    rq.user = QString::fromStdString(source.user);
    rq.password = password;
    rq.timeoutMs = m_timeoutMs;
    rq.headers << qMakePair(QByteArrayLiteral("Accept"), QByteArrayLiteral("text/calendar, */*;q=0.5"));
    // Validators go out only when a copy is held; otherwise a 304 would leave nothing to keep.
    if (conditional && !old.digest.isEmpty()) {
        if (!old.etag.isEmpty())
            rq.headers << qMakePair(QByteArrayLiteral("If-None-Match"), old.etag);
        if (!old.lastModified.isEmpty())
            rq.headers << qMakePair(QByteArrayLiteral("If-Modified-Since"), old.lastModified);
    }
    m_http.send(rq, [old, done, conditional](const HttpResult &r) {
        FetchOutcome out;
        out.cached = old;
        if (!r.ok()) {
            out.error = r.error;
            out.signInRefused = r.status == 401 || r.status == 403;
        } else if (r.notModified() && conditional) {
            out.cached.lastUpdate = QDateTime::currentDateTimeUtc();
        } else if (!looksLikeCalendar(r.body)) {
            out.error = kNotCalendar;
        } else {
            out.cached.digest = TextDigest(r.body);
            // A server that ignores the validators sends the same body again; the digest then
            // keeps changed false.
            out.changed = out.cached.digest != old.digest;
            out.cached.text = r.body;
            // Replaced even by empty values, so an old validator is never sent for the new text.
            out.cached.etag = r.etag;
            out.cached.lastModified = r.lastModified;
            out.cached.lastUpdate = QDateTime::currentDateTimeUtc();
        }
        done(out);
    });
}

namespace {

// The steps of one account update, kept alive by the callbacks that hold it.
struct AccountJob {
    SourceConfig source;
    CachedSource old;
    // Grows calendar by calendar; a failed update discards it all.
    CachedSource next;
    bool conditional = true;
    bool changed = false;
    bool rediscovered = false;
    QList<DavCalendar> calendars;
    int at = 0;
    CalDavClient *client = nullptr;
    std::function<void(const FetchOutcome &)> done;

    // The single way out: an empty error hands out next, otherwise old goes back. A status of 401
    // or 403 also sets signInRefused; left at 0 it does not.
    void finish(const QString &error, int status = 0)
    {
        FetchOutcome out;
        out.error = error;
        out.signInRefused = status == 401 || status == 403;
        if (error.isEmpty()) {
            next.lastUpdate = QDateTime::currentDateTimeUtc();
            out.cached = next;
            out.changed = changed;
        } else {
            out.cached = old;
        }
        // Deferred, because finish can run inside one of the client's own callbacks.
        client->deleteLater();
        done(out);
    }
};

// Matches by URL, so a renamed calendar is still found. The pointer reaches into the copy passed
// in, which must stay alive and unchanged while it is used.
const CachedCalendar *oldCalendar(const CachedSource &old, const QUrl &url)
{
    for (const CachedCalendar &c : old.calendars)
        if (c.url == url)
            return &c;
    return nullptr;
}

void nextCalendar(std::shared_ptr<AccountJob> job);

void fullQuery(std::shared_ptr<AccountJob> job, CachedCalendar cal)
{
    // cal carries the ctag and sync token from the listing, taken before this query, so a change
    // made in between is picked up by the next update rather than missed.
    job->client->calendarQuery(cal.url, {}, {}, [job, cal](const DavResult &r, const QList<DavObject> &objects) mutable {
        if (!r.ok()) {
            job->finish(r.error, r.status);
            return;
        }
        cal.objects = objects;
        job->changed = true;
        job->next.calendars << cal;
        ++job->at;
        nextCalendar(job);
    });
}

// Patches the old objects: everything removed or changed is dropped, then the changed ones are
// fetched anew. With A, B, C held, B removed and C and D changed, A is kept, C and D are asked
// for, and the result is A, C, D.
void applySync(std::shared_ptr<AccountJob> job, CachedCalendar cal, const DavSync &s)
{
    QList<DavObject> kept;
    for (const DavObject &o : cal.objects) {
        bool gone = s.removed.contains(o.url);
        for (const DavObject &c : s.changed)
            gone = gone || c.url == o.url;
        if (!gone)
            kept << o;
    }
    cal.objects = kept;
    cal.syncToken = s.syncToken;
    job->changed = job->changed || !s.removed.isEmpty() || !s.changed.isEmpty();
    if (s.changed.isEmpty()) {
        job->next.calendars << cal;
        ++job->at;
        nextCalendar(job);
        return;
    }
    QList<QUrl> urls;
    for (const DavObject &c : s.changed)
        urls << c.url;
    job->client->multiget(cal.url, urls, [job, cal](const DavResult &r, const QList<DavObject> &objects) mutable {
        if (!r.ok()) {
            job->finish(r.error, r.status);
            return;
        }
        cal.objects += objects;
        job->next.calendars << cal;
        ++job->at;
        nextCalendar(job);
    });
}

// Handles the calendar at index at, then is called again by whichever branch finished it, so the
// calendars are fetched one at a time and in list order.
void nextCalendar(std::shared_ptr<AccountJob> job)
{
    if (job->at >= job->calendars.size()) {
        // Catches a calendar that vanished: three before, two now. One swapped for another keeps
        // the count, but the new one goes through fullQuery, which sets changed.
        if (job->next.calendars.size() != job->old.calendars.size())
            job->changed = true;
        job->finish(QString());
        return;
    }
    const DavCalendar &dc = job->calendars[job->at];
    CachedCalendar cal;
    cal.url = dc.url;
    cal.name = dc.name;
    cal.color = dc.color;
    cal.ctag = dc.ctag;
    cal.syncToken = dc.syncToken;
    const CachedCalendar *old = job->conditional ? oldCalendar(job->old, dc.url) : nullptr;
    // With an equal ctag the shortcut below would otherwise leave a new name or colour unreported.
    if (old && (old->name != cal.name || old->color != cal.color))
        job->changed = true;
    // Empty ctags must not match each other, or a calendar without one would look unchanged for
    // ever.
    if (old && !dc.ctag.isEmpty() && old->ctag == dc.ctag) {
        cal.objects = old->objects;
        cal.syncToken = old->syncToken;
        job->next.calendars << cal;
        ++job->at;
        nextCalendar(job);
        return;
    }
    if (old && !old->syncToken.isEmpty() && !dc.syncToken.isEmpty()) {
        // base has the old objects for applySync to patch; cal stays without any for the fallback
        // to fullQuery.
        CachedCalendar base = cal;
        base.objects = old->objects;
        job->client->syncCollection(cal.url, old->syncToken, [job, base, cal](const DavSync &s) {
            if (s.tokenInvalid || !s.result.ok()) {
                if (s.result.status == 401 || s.result.status == 403) {
                    // A server may refuse an outdated token with 403, so only a refusal without
                    // tokenInvalid counts as a failed sign-in. Other failures fall back to a full
                    // query.
                    if (!s.tokenInvalid) {
                        job->finish(s.result.error, s.result.status);
                        return;
                    }
                }
                fullQuery(job, cal);
                return;
            }
            CachedCalendar b = base;
            b.ctag = cal.ctag;
            applySync(job, b, s);
        });
        return;
    }
    fullQuery(job, cal);
}

void listAndFetch(std::shared_ptr<AccountJob> job);

void discoverAndFetch(std::shared_ptr<AccountJob> job)
{
    // Set before asking, so a listing that fails afterwards can't start discovery a second time.
    job->rediscovered = true;
    job->client->discover(SourceUrl(job->source.url), [job](const DavResult &r, const QUrl &home) {
        if (!r.ok() || home.isEmpty()) {
            job->finish(r.ok() ? QStringLiteral("CalDAV のカレンダーが見つかりません") : r.error, r.status);
            return;
        }
        job->next.home = home;
        listAndFetch(job);
    });
}

void listAndFetch(std::shared_ptr<AccountJob> job)
{
    job->client->listCalendars(job->next.home, [job](const DavResult &r, const QList<DavCalendar> &list) {
        if (!r.ok()) {
            // The account may have moved: look for it again once.
            if (!job->rediscovered && r.status != 401 && r.status != 403 && r.status != 0) {
                discoverAndFetch(job);
                return;
            }
            job->finish(r.error, r.status);
            return;
        }
        for (const DavCalendar &c : list)
            if (c.events)
                job->calendars << c;
        if (job->calendars.isEmpty()) {
            job->finish(QStringLiteral("このアカウントには予定のカレンダーがありません"));
            return;
        }
        nextCalendar(job);
    });
}

} // namespace

void SourceFetcher::fetchAccount(const SourceConfig &source, const QString &password, const CachedSource &old,
                                 bool conditional, std::function<void(const FetchOutcome &)> done)
{
    auto job = std::make_shared<AccountJob>();
    job->source = source;
    job->old = old;
    job->conditional = conditional;
    job->done = std::move(done);
    job->client = new CalDavClient(this);
    job->client->setTimeout(m_timeoutMs);
    job->client->setCredentials(QString::fromStdString(source.user), password);
    const QUrl url = SourceUrl(source.url);
    if (!url.isValid() || url.isLocalFile()) {
        // Goes through finish so that the client is released; queued to keep the callback from
        // running inside fetch.
        QMetaObject::invokeMethod(this, [job] { job->finish(QStringLiteral("アドレスが正しくありません")); },
                                  Qt::QueuedConnection);
        return;
    }
    // A saved home skips discovery; an unconditional fetch starts from nothing and looks for it.
    job->next.home = conditional ? old.home : QUrl();
    if (job->next.home.isEmpty())
        discoverAndFetch(job);
    else
        listAndFetch(job);
}

} // namespace ondrel::calendars
