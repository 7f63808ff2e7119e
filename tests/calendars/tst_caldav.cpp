// SPDX-License-Identifier: MIT
// The CalDAV client and the service against a real Radicale, started on a
// free port with a temporary store and htpasswd sign-in; the calendars are
// made and filled over plain HTTP by the test itself.
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>

#include "calendars/caldavclient.h"
#include "calendars/calendarservice.h"
#include "servers.h"

using namespace ondrel::calendars;
using testservers::Radicale;

namespace {

// One request as any HTTP client makes it, so the server's state is made without our code.
int raw(const QByteArray &method, const QString &url, const QByteArray &body = {},
        const QList<QPair<QByteArray, QByteArray>> &headers = {})
{
    // A manager for this one request, so no connection or remembered sign-in carries over from one
    // call to the next.
    QNetworkAccessManager nam;
    QNetworkRequest rq{QUrl(url)};
    // The chained calls join user, colon and password first and encode the joined text; "Basic "
    // stays outside the encoding. Sending the header up front spares the round trip of a 401
    // challenge.
    rq.setRawHeader("Authorization", "Basic " + QByteArray(Radicale::kUser) .append(':').append(Radicale::kPassword).toBase64());
    for (const auto &[k, v] : headers)
        rq.setRawHeader(k, v);
    // A DELETE has no body and so gets no content type. With a body, PUT means an iCalendar
    // object, and any other method, here MKCALENDAR, means XML.
    if (!body.isEmpty())
        rq.setHeader(QNetworkRequest::ContentTypeHeader, method == "PUT" ? "text/calendar" : "application/xml");
    QNetworkReply *reply = nam.sendCustomRequest(rq, method, body);
    // The wait runs the event loop, which the reply needs to make progress. A reply aborted before
    // any status arrived has no status attribute, so toInt() gives 0 and the caller's comparison
    // with 200 or 201 fails.
    if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 20000))
        reply->abort();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The reply is a child of the manager, so it is deleted here, while the manager still exists.
    delete reply;
    return status;
}

// Builds the XML body of a MKCALENDAR request. The arguments go in unescaped, so they must hold no
// XML special characters such as & or <.
QByteArray mkcalendar(const QString &name, const QString &color, const QString &component)
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"utf-8\"?><c:mkcalendar xmlns:d=\"DAV:\" "
                   "xmlns:c=\"urn:ietf:params:xml:ns:caldav\" xmlns:ic=\"http://apple.com/ns/ical/\"><d:set><d:prop>"
                   "<d:displayname>" + name.toUtf8() + "</d:displayname>";
    // An empty colour leaves the property out altogether, which gives service() a calendar that
    // has to fall back to its source's colour.
    if (!color.isEmpty())
        b += "<ic:calendar-color>" + color.toUtf8() + "</ic:calendar-color>";
    // The component decides what the calendar may hold: VEVENT for the two event calendars, VTODO
    // for the task list that calendarsAndObjects() has to skip.
    b += "<c:supported-calendar-component-set><c:comp name=\"" + component.toUtf8()
         + "\"/></c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>";
    return b;
}

// Wraps one event in a complete calendar object. The times are pasted straight after "DTSTART:"
// and "DTEND:", so they must be date-times without parameters; the all-day trip needs VALUE=DATE
// and is therefore written out by hand. The extra text lands just before END:VEVENT and must be
// whole lines, each with its CRLF, as the VALARM blocks in reminders() are.
QByteArray ics(const QByteArray &uid, const QByteArray &start, const QByteArray &end, const QByteArray &summary,
                 const QByteArray &extra = {})
{
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//caldav//EN\r\nBEGIN:VEVENT\r\nUID:" + uid
           + "\r\nDTSTAMP:20250101T000000Z\r\nDTSTART:" + start + "\r\nDTEND:" + end + "\r\nSUMMARY:" + summary + "\r\n"
           + extra + "END:VEVENT\r\nEND:VCALENDAR\r\n";
}

// Turns a callback into something a test can wait for: callback() makes the function to hand over,
// wait() runs the event loop until it has been called, and value then holds the arguments. Args
// are the callback's parameter types as declared, references included.
template <typename... Args>
struct Waiter {
    // The decayed types make the tuple hold copies, so the results stay valid after the references
    // passed to the callback are gone. It is empty until the callback runs, so dereference it
    // after wait() has returned true.
    std::optional<std::tuple<std::decay_t<Args>...>> value;
    auto callback()
    {
        // The lambda keeps a pointer to this Waiter, so the Waiter must stay where it is for as
        // long as the callback may still be called. A second call would replace the first one's
        // values.
        return [this](Args... a) { value.emplace(a...); };
    }
    bool wait() { return QTest::qWaitFor([this] { return value.has_value(); }, 40000); }
};

// Gives a day as "summary/calendar" strings in the index's own order, so comparing the list checks
// the sorting as well as the contents.
QStringList summariesOn(const DayIndex &index, int y, int m, int d)
{
    QStringList out;
    for (const DayEvent &e : index.eventsOn(y, m, d))
        out << QString::fromStdString(e.summary) + QLatin1Char('/') + QString::fromStdString(e.calendar);
    return out;
}

} // namespace

// One server and one store serve the whole run. Qt Test calls the slots in the order they are
// declared, so a function that adds or removes objects has to restore the two initial ones,
// meeting.ics and trip.ics, before it ends; the counts checked by others depend on it.
class TestCalDav : public QObject {
    Q_OBJECT
    Radicale m_radicale;
    // Collection URLs with a trailing slash, so that an object's file name can be appended
    // directly.
    QString m_work, m_family;

private slots:
    void initTestCase()
    {
        // Days and times are checked in local time, so the zone is fixed before anything uses it,
        // and tzset() makes the C library read it again. Tokyo is nine hours ahead of UTC without
        // summer time: 01:00Z on 10 January is 10:00 on the same day.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QVERIFY(m_radicale.start());
        const QString home = m_radicale.base() + QStringLiteral("/alice/");
        m_work = home + QStringLiteral("work/");
        m_family = home + QStringLiteral("family/");
        // The colour has its alpha in the last two digits, RRGGBBAA, whereas QColor's eight-digit
        // form puts alpha first. Read correctly it is the orange #ff8800 expected further down.
        QCOMPARE(raw("MKCALENDAR", m_work, mkcalendar(QStringLiteral("仕事"), QStringLiteral("#FF8800FF"), QStringLiteral("VEVENT"))), 201);
        QCOMPARE(raw("MKCALENDAR", m_family, mkcalendar(QStringLiteral("家族"), {}, QStringLiteral("VEVENT"))), 201);
        QCOMPARE(raw("MKCALENDAR", home + QStringLiteral("tasks/"), mkcalendar(QStringLiteral("Tasks"), {}, QStringLiteral("VTODO"))), 201);
        QCOMPARE(raw("PUT", m_work + QStringLiteral("meeting.ics"),
                     ics("meeting", "20250110T010000Z", "20250110T020000Z", "会議")), 201);
        // For an all-day event DTEND is the first day after it, so 10 to 12 January covers the
        // 10th and the 11th.
        QCOMPARE(raw("PUT", m_family + QStringLiteral("trip.ics"),
                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20250101T000000Z\r\n"
                     "DTSTART;VALUE=DATE:20250110\r\nDTEND;VALUE=DATE:20250112\r\nSUMMARY:旅行\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
                 201);
    }

    void discovery_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("home");   // empty: fails
        QTest::addColumn<QString>("error");
        const QString base = m_radicale.base();
        QTest::newRow("the server's root, by /.well-known/caldav") << base << Radicale::kPassword << "/alice/" << "";
        QTest::newRow("the principal") << base + "/alice/" << Radicale::kPassword << "/alice/" << "";
        QTest::newRow("one calendar: that one alone") << base + "/alice/work/" << Radicale::kPassword << "/alice/work/" << "";
        // On failure the callback gets an empty URL, whose path is empty too, so discovery() can
        // compare both columns for each row without a special case.
        QTest::newRow("a wrong password") << base << "nope" << "" << "サインインが拒否されました";
    }

    void discovery()
    {
        QFETCH(QString, address);
        QFETCH(QString, password);
        QFETCH(QString, home);
        QFETCH(QString, error);
        CalDavClient client;
        client.setCredentials(QString::fromLatin1(Radicale::kUser), password);
        Waiter<const DavResult &, const QUrl &> w;
        client.discover(QUrl(address), w.callback());
        QVERIFY(w.wait());
        QCOMPARE(std::get<0>(*w.value).error, error);
        // The path alone is compared, since the port differs from run to run.
        QCOMPARE(std::get<1>(*w.value).path(), home);
    }

    void calendarsAndObjects()
    {
        CalDavClient client;
        client.setCredentials(QString::fromLatin1(Radicale::kUser), QString::fromLatin1(Radicale::kPassword));
        Waiter<const DavResult &, const QList<DavCalendar> &> list;
        client.listCalendars(QUrl(m_radicale.base() + QStringLiteral("/alice/")), list.callback());
        QVERIFY(list.wait());
        QCOMPARE(std::get<0>(*list.value).error, QString());
        QStringList names;
        // The listing may include the VTODO collection; the events flag is what keeps "Tasks" out
        // of the names. QColor::name() gives lower case without alpha, hence "#ff8800".
        for (const DavCalendar &c : std::get<1>(*list.value))
            if (c.events)
                names << c.name + (c.color ? QLatin1Char(' ') + c.color->name() : QString());
        // The server's order is not relied on. Sorting by code unit puts 仕 (U+4ED5) before 家
        // (U+5BB6).
        names.sort();
        QCOMPARE(names, (QStringList{"仕事 #ff8800", "家族"}));
        for (const DavCalendar &c : std::get<1>(*list.value))
            QVERIFY(!c.ctag.isEmpty() && !c.syncToken.isEmpty());

        Waiter<const DavResult &, const QList<DavObject> &> query;
        client.calendarQuery(QUrl(m_work), {}, {}, query.callback());
        QVERIFY(query.wait());
        // A failed QCOMPARE returns from the function, so front() below is not reached with an
        // empty list.
        QCOMPARE(std::get<1>(*query.value).size(), 1);
        const DavObject meeting = std::get<1>(*query.value).front();
        QVERIFY(meeting.data.contains("SUMMARY:会議"));
        QVERIFY(!meeting.etag.isEmpty());
    }

    // Changes are conditional: a new object never replaces one, a changed one
    // only the version it was read as.
    void conditionalChanges()
    {
        CalDavClient client;
        client.setCredentials(QString::fromLatin1(Radicale::kUser), QString::fromLatin1(Radicale::kPassword));
        const QUrl url(m_work + QStringLiteral("new.ics"));
        // Sends a body to the one URL and waits for the outcome. An empty ifMatch means "create",
        // any other value "replace this version".
        const auto put = [&](const QByteArray &body, const QByteArray &ifMatch) {
            Waiter<const DavResult &> w;
            client.put(url, body, ifMatch, w.callback());
            return w.wait() ? std::get<0>(*w.value) : DavResult{};
        };
        const QByteArray v1 = ics("new", "20250111T010000Z", "20250111T020000Z", "v1");
        const DavResult created = put(v1, {});
        QCOMPARE(created.status, 201);
        // Even an identical body is refused with 412, because the object exists by now.
        QCOMPARE(put(v1, {}).status, 412);
        // An ETag is passed with its quotes, as HTTP writes it.
        QCOMPARE(put(ics("new", "20250111T010000Z", "20250111T020000Z", "v2"), "\"stale\"").status, 412);
        Waiter<const DavResult &> got;
        client.get(url, got.callback());
        QVERIFY(got.wait());
        const QByteArray etag = std::get<0>(*got.value).etag;
        QVERIFY(std::get<0>(*got.value).body.contains("SUMMARY:v1"));
        // The matching ETag lets v2 in, and the server then gives the object a new one. From here
        // on etag names an old version, which the removal below uses to provoke a 412.
        QVERIFY(put(ics("new", "20250111T010000Z", "20250111T020000Z", "v2"), etag).ok());

        Waiter<const DavResult &> stale, gone;
        client.remove(url, etag, stale.callback());
        QVERIFY(stale.wait());
        QCOMPARE(std::get<0>(*stale.value).status, 412);
        // A fresh read supplies the current ETag, with which the removal succeeds. That also
        // leaves the work calendar with just its meeting again.
        Waiter<const DavResult &> now;
        client.get(url, now.callback());
        QVERIFY(now.wait());
        client.remove(url, std::get<0>(*now.value).etag, gone.callback());
        QVERIFY(gone.wait());
        QVERIFY(std::get<0>(*gone.value).ok());
    }

    void syncCollection()
    {
        CalDavClient client;
        client.setCredentials(QString::fromLatin1(Radicale::kUser), QString::fromLatin1(Radicale::kPassword));
        Waiter<const DavSync &> first;
        // Without a token the server reports the whole collection, here the trip alone, along with
        // the token that later changes are counted from.
        client.syncCollection(QUrl(m_family), {}, first.callback());
        QVERIFY(first.wait());
        const DavSync initial = std::get<0>(*first.value);
        QCOMPARE(initial.result.error, QString());
        QCOMPARE(initial.changed.size(), 1);
        QVERIFY(!initial.syncToken.isEmpty());

        QCOMPARE(raw("PUT", m_family + QStringLiteral("dinner.ics"), ics("dinner", "20250115T100000Z", "20250115T110000Z", "夕食")), 201);
        // One addition and one deletion since the first token, so both lists of the next answer
        // have exactly one entry to show.
        QCOMPARE(raw("DELETE", m_family + QStringLiteral("trip.ics")), 200);
        Waiter<const DavSync &> second;
        client.syncCollection(QUrl(m_family), initial.syncToken, second.callback());
        QVERIFY(second.wait());
        const DavSync delta = std::get<0>(*second.value);
        QCOMPARE(delta.changed.size(), 1);
        QVERIFY(delta.changed.front().url.path().endsWith(QLatin1String("/dinner.ics")));
        QCOMPARE(delta.removed.size(), 1);
        QVERIFY(delta.removed.front().path().endsWith(QLatin1String("/trip.ics")));

        Waiter<const DavSync &> bad;
        // A token the server does not know has to show up as tokenInvalid, which tells a caller to
        // start again without a token.
        client.syncCollection(QUrl(m_family), "http://radicale.org/ns/sync/bogus", bad.callback());
        QVERIFY(bad.wait());
        QVERIFY(std::get<0>(*bad.value).tokenInvalid);
        // Put things back as the other tests expect them.
        QCOMPARE(raw("DELETE", m_family + QStringLiteral("dinner.ics")), 200);
        QCOMPARE(raw("PUT", m_family + QStringLiteral("trip.ics"),
                     "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//t//t//EN\r\nBEGIN:VEVENT\r\nUID:trip\r\nDTSTAMP:20250101T000000Z\r\n"
                     "DTSTART;VALUE=DATE:20250110\r\nDTEND;VALUE=DATE:20250112\r\nSUMMARY:旅行\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n"),
                 201);
    }

    void service()
    {
        // Declared before the services, so the folder with the profile and the cache is removed
        // after they have been destroyed.
        QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        const std::string profile = home.filePath(QStringLiteral("ONDREL.INI")).toStdString();
        ServiceOptions options;
        // With no Secret Service the password is not kept for the next session; the passwordNeeded
        // part below relies on that.
        options.useSecretService = false;
        SourceFields fields;
        fields.url = m_radicale.base();
        fields.user = QString::fromLatin1(Radicale::kUser);
        fields.caldav = true;
        fields.name = QStringLiteral("Radicale");
        fields.color = QColor(QStringLiteral("#0000FF"));

        CalendarService service(profile, nullptr, options);
        Waiter<const QString &> refused;
        // A refused sign-in must not leave a source behind: after the second, successful call the
        // list has one entry, not two.
        service.addSource(fields, QStringLiteral("nope"), refused.callback());
        QVERIFY(refused.wait());
        QCOMPARE(std::get<0>(*refused.value), QStringLiteral("サインインが拒否されました"));

        Waiter<const QString &> added;
        service.addSource(fields, QString::fromLatin1(Radicale::kPassword), added.callback());
        QVERIFY(added.wait());
        QCOMPARE(std::get<0>(*added.value), QString());
        QCOMPARE(service.sources().size(), 1);
        // The account has three collections; the task list is left out.
        QCOMPARE(service.sources().front().calendars.size(), 2);
        service.prepare(QDate(2025, 1, 1), QDate(2025, 1, 31));
        // The index is filled while the event loop runs, so it is fetched anew and compared until
        // it matches. The all-day trip sorts before the 10:00 meeting.
        QTRY_COMPARE_WITH_TIMEOUT(summariesOn(*service.index(), 2025, 1, 10), (QStringList{"旅行/家族", "会議/仕事"}), 20000);
        QCOMPARE(summariesOn(*service.index(), 2025, 1, 11), QStringList{"旅行/家族"});
        const std::vector<DayEvent> day = service.index()->eventsOn(2025, 1, 10);
        QCOMPARE(day[1].rgb, 0xFF8800u);   // the server's colour
        QCOMPARE(day[0].rgb, 0x0000FFu);   // none there: the source's
        QVERIFY(day[0].calendarKey != day[1].calendarKey);

        // A change on the server is picked up by the next update.
        QCOMPARE(raw("PUT", m_work + QStringLiteral("lunch.ics"), ics("lunch", "20250110T030000Z", "20250110T040000Z", "昼食")), 201);
        // lunch.ics starts at 03:00Z, which is 12:00 in Tokyo, so it joins the day after the
        // meeting.
        service.updateNow();
        QTRY_COMPARE_WITH_TIMEOUT(summariesOn(*service.index(), 2025, 1, 10),
                                  (QStringList{"旅行/家族", "会議/仕事", "昼食/仕事"}), 20000);

        // One calendar of the account switched off.
        QString family;
        const QList<SourceInfo> sources = service.sources();
        for (const CalendarInfo &c : sources.front().calendars)
            if (c.name == QStringLiteral("家族"))
                family = c.href;
        QVERIFY(!family.isEmpty());
        // Source 1 is the one added above; a calendar within it is named by its href, not by its
        // display name.
        service.setCalendarEnabled(1, family, false);
        QTRY_COMPARE_WITH_TIMEOUT(summariesOn(*service.index(), 2025, 1, 10), (QStringList{"会議/仕事", "昼食/仕事"}), 20000);
        // Deleted after the first service's update, so the next session's first sync has a removal
        // to fetch and nothing else.
        QCOMPARE(raw("DELETE", m_work + QStringLiteral("lunch.ics")), 200);

        // Without a Secret Service the next session asks for the password once.
        CalendarService next(profile, nullptr, options);
        // The spy is connected before start(), so a request made right away is counted too.
        QSignalSpy asked(&next, &CalendarService::passwordNeeded);
        next.start();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 20000);
        QCOMPARE(asked.front().at(0).toInt(), 1);
        QCOMPARE(asked.front().at(2).toString(), QString::fromLatin1(Radicale::kUser));
        next.providePassword(1, QString::fromLatin1(Radicale::kPassword));
        QTRY_VERIFY_WITH_TIMEOUT(next.sources().front().lastError.isEmpty() && next.sources().front().lastUpdate.isValid(), 20000);
        QCOMPARE(asked.size(), 1);
        // The switch is read back from the profile. Which of the two calendars is listed first is
        // left open.
        QVERIFY(!next.sources().front().calendars[0].enabled || !next.sources().front().calendars[1].enabled);
        // The update brought only the deletion: the objects kept come back
        // from the cache file, since memory keeps none of their texts.
        next.prepare(QDate(2025, 1, 1), QDate(2025, 1, 31));
        QTRY_COMPARE_WITH_TIMEOUT(summariesOn(*next.index(), 2025, 1, 10), QStringList{"会議/仕事"}, 20000);

        // And the file written after it still holds them all.
        CalendarService offline(profile, nullptr, options);
        // This session is given no password, so what it shows has to come from the cache.
        offline.start();
        offline.prepare(QDate(2025, 1, 1), QDate(2025, 1, 31));
        QTRY_COMPARE_WITH_TIMEOUT(summariesOn(*offline.index(), 2025, 1, 10), QStringList{"会議/仕事"}, 20000);
    }

    // A VALARM of a shown event comes due while reminders are on.
    void reminders()
    {
        QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        const std::string profile = home.filePath(QStringLiteral("ONDREL.INI")).toStdString();
        // The alarm is one minute before the start, so it falls due about three seconds from now:
        // time enough to store the event and add the source first, and well inside the 30-second
        // wait below.
        const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(63);
        const QByteArray at = start.toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        const QByteArray end = start.addSecs(1800).toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
        // Two alarms for the same moment, one DISPLAY and one EMAIL. A single signal is expected,
        // so the EMAIL one must not be reported.
        QCOMPARE(raw("PUT", m_work + QStringLiteral("soon.ics"),
                     ics("soon", at, end, "もうすぐ",
                           "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:-PT1M\r\nEND:VALARM\r\n"
                           "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-PT1M\r\nEND:VALARM\r\n")),
                 201);
        ServiceOptions options;
        options.useSecretService = false;
        CalendarService service(profile, nullptr, options);
        SourceFields fields;
        // The address is the work calendar itself rather than the account, so this source has one
        // calendar.
        fields.url = m_work;
        fields.user = QString::fromLatin1(Radicale::kUser);
        fields.caldav = true;
        Waiter<const QString &> added;
        service.addSource(fields, QString::fromLatin1(Radicale::kPassword), added.callback());
        QVERIFY(added.wait());
        QCOMPARE(std::get<0>(*added.value), QString());
        // The spy has to exist before reminders are switched on, or an alarm due at once would be
        // missed.
        QSignalSpy due(&service, &CalendarService::reminderDue);
        service.setRemindersEnabled(true);
        QTRY_COMPARE_WITH_TIMEOUT(due.size(), 1, 30000);
        const Reminder r = due.front().at(0).value<Reminder>();
        QCOMPARE(r.summary, QStringLiteral("もうすぐ"));
        QCOMPARE(r.calendar, QStringLiteral("仕事"));
        QVERIFY(!r.audio);
        // Compared in whole seconds, because start still has milliseconds that the iCalendar text
        // dropped: a start at 12:00:03.400 is stored as 12:00:03, and its alarm is at 11:59:03.
        QCOMPARE(r.at.toSecsSinceEpoch(), start.toSecsSinceEpoch() - 60);
        // Leaves the event loop half a second in which a repeated signal would show up.
        QTest::qWait(500);
        QCOMPARE(due.size(), 1); // told once
        QCOMPARE(raw("DELETE", m_work + QStringLiteral("soon.ics")), 200);
    }
};

QTEST_GUILESS_MAIN(TestCalDav)
#include "tst_caldav.moc"
