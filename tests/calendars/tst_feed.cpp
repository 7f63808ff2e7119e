// SPDX-License-Identifier: MIT
// The feed reader and its expansion, compared with an independent expansion
// (python3-recurring-ical-events) over the same files, and fed what a broken
// or hostile server sends.
#include <QFile>
#include <QProcess>
#include <QTest>
#include <ctime>

#include "calendars/dayindex.h"
#include "calendars/feed.h"

using namespace ondrel::calendars;

namespace {

// The macro is a string literal, so the compiler joins it with the folder name; the closing slash
// lets callers append a bare file name.
QString dataDir()
{
    return QStringLiteral(ONDREL_TEST_DATA "/calendars/");
}

// TZ belongs to the whole process, and tzset makes the C library read it again. A test that
// changes the zone therefore changes it for what runs after it, until cleanup sets it back.
void setZone(const QByteArray &tz)
{
    qputenv("TZ", tz);
    tzset();
}

QString day(int number)
{
    int y, m, d;
    dayFromNumber(number, &y, &m, &d);
    return QString::asprintf("%04d-%02d-%02d", y, m, d);
}

// Turns the feed's instances into the text form the oracle is compared in: day, times and summary,
// split by tabs. An instance over several days gives one line for each day that daysOf returns, so
// cutting to the range is checked along with the expansion.
QStringList ours(const Feed &f, int from, int to)
{
    const Feed *feed = &f;
    QStringList lines;
    feed->expand(from, to, [&](const Instance &in) {
        for (const DayPart &p : daysOf(in, from, to)) {
            const QString times = in.allDay ? QStringLiteral("all-day")
                                            : QString::asprintf("%02d:%02d-%02d:%02d", p.startMinute / 60,
                                                                p.startMinute % 60, p.endMinute / 60, p.endMinute % 60);
            // Minutes count from the day's midnight, so 1410 prints as 23:30, and an end at 1440
            // would print as 24:00 rather than as 00:00.
            lines << day(p.day) + QLatin1Char('\t') + times + QLatin1Char('\t') + QString::fromUtf8(in.summary.data(), qsizetype(in.summary.size()));
        }
    });
    // Both sides are sorted, so the order in which expand reports instances does not matter, while
    // a missing or doubled line still fails the comparison.
    lines.sort();
    return lines;
}

// Runs the Python script on the same file and range and returns its lines sorted as ours() sorts
// its own. The zone is handed over in the child's environment, so the result depends on the
// argument and not on an earlier setZone.
QStringList oracle(const QString &file, const QString &from, const QString &to, const QByteArray &tz)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QString::fromLatin1(tz));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(ONDREL_TEST_SOURCE "/calendars/expand_oracle.py"), file, from, to});
    // False comes back both when Python cannot be started and when it runs longer than 60 seconds.
    // The script's error output goes to the test log, and the one line returned here is not empty,
    // so it gets past the check for an empty answer and shows up in the failed comparison.
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning().noquote() << p.readAllStandardError();
        return {QStringLiteral("oracle failed")};
    }
    // The output's last newline would otherwise leave an empty entry that ours() has no match for.
    QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// Gives the number that expand takes for a day, counted from 1970-01-01 as 0: "2025-01-01" becomes
// 20089. The text must be a valid ISO date, as there is no check for one that QDate cannot read.
int dayOf(const QString &iso)
{
    const QDate d = QDate::fromString(iso, Qt::ISODate);
    return dayNumber(d.year(), d.month(), d.day());
}

} // namespace

// Qt Test runs each private slot, and one with a partner ending in _data once per row of that
// partner's table. The time zone is the state the tests share, so a test that depends on another
// zone sets it before it parses.
class TestFeed : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function and after each data row, so a row run in New
    // York or Paris does not leak its zone into the next test.
    void cleanup() { setZone("Asia/Tokyo"); }

    // Both ends of the range are included. Several files come up twice, with another range or
    // another zone, because the days and times shown depend on who is looking and from when.
    void expansion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("weekly, EXDATE, a moved instance") << "weekly_exdate_moved.ics" << QByteArray("Asia/Tokyo") << "2025-01-01" << "2025-03-31";
        QTest::newRow("weekly, asked from the middle") << "weekly_exdate_moved.ics" << QByteArray("Asia/Tokyo") << "2025-01-27" << "2025-02-11";
        QTest::newRow("last Friday of the month") << "last_friday.ics" << QByteArray("Asia/Tokyo") << "2025-01-01" << "2025-12-31";
        QTest::newRow("29 February, yearly") << "leap_day.ics" << QByteArray("Asia/Tokyo") << "2024-01-01" << "2033-12-31";
        QTest::newRow("all-day over a month end") << "allday_month_end.ics" << QByteArray("Asia/Tokyo") << "2025-01-01" << "2025-03-31";
        // From and to are the same day, so the range is one day long and not empty; the other days
        // of an event that spans it must not appear.
        QTest::newRow("all-day, asked from its middle") << "allday_month_end.ics" << QByteArray("Asia/Tokyo") << "2025-02-01" << "2025-02-01";
        QTest::newRow("New York 23:30 on the next Japanese day, over midnight") << "new_york_late.ics" << QByteArray("Asia/Tokyo") << "2025-01-01" << "2025-01-31";
        QTest::newRow("the same seen from New York") << "new_york_late.ics" << QByteArray("America/New_York") << "2025-01-01" << "2025-01-31";
        QTest::newRow("floating times") << "floating.ics" << QByteArray("Asia/Tokyo") << "2025-02-25" << "2025-03-10";
        QTest::newRow("floating times elsewhere") << "floating.ics" << QByteArray("Europe/Paris") << "2025-02-25" << "2025-03-10";
        QTest::newRow("DST change in the event's zone") << "berlin_dst.ics" << QByteArray("Asia/Tokyo") << "2025-03-01" << "2025-04-30";
        QTest::newRow("DST change on both sides") << "berlin_dst.ics" << QByteArray("America/New_York") << "2025-03-01" << "2025-04-30";
        QTest::newRow("cancelled instance and event") << "cancelled.ics" << QByteArray("Asia/Tokyo") << "2025-03-25" << "2025-04-10";
        QTest::newRow("COUNT and UNTIL") << "count_until.ics" << QByteArray("Asia/Tokyo") << "2025-04-25" << "2025-06-10";
        QTest::newRow("no VTIMEZONE: the system's zones") << "no_vtimezone.ics" << QByteArray("Asia/Tokyo") << "2025-03-01" << "2025-04-30";
        QTest::newRow("Google's X-WR-TIMEZONE") << "google_xwr.ics" << QByteArray("Asia/Tokyo") << "2025-02-25" << "2025-03-31";
    }

    void expansion()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, tz);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFile f(dataDir() + file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Set before the parse, so that reading the file and expanding it both happen in the row's
        // zone.
        setZone(tz);
        const QStringList expected = oracle(dataDir() + file, from, to, tz);
        // Two empty lists would compare equal and prove nothing, so a range without events counts
        // as a mistake in the row.
        QVERIFY2(!expected.isEmpty(), "the fixture shows nothing in the range");
        // The string passed in is a temporary that is gone after this statement, while the feed is
        // used further on; the feed has to own whatever it keeps of the text.
        const auto feed = Feed::parse(text.toStdString());
        QCOMPARE(ours(*feed, dayOf(from), dayOf(to)), expected);
        // Asked again after other stretches (the rules' instances are kept between asks).
        ours(*feed, dayOf(from) - 400, dayOf(from) - 1);
        // The two stretches border the range without overlapping it: from 400 days before up to
        // the day before, and from the day after up to 800 days after. Their lines are thrown
        // away; what counts is that the answer for the range comes out the same afterwards.
        ours(*feed, dayOf(to) + 1, dayOf(to) + 800);
        QCOMPARE(ours(*feed, dayOf(from), dayOf(to)), expected);
    }

    // A row gives the text, the instances expected in 2025 and the events the parser has to count
    // as skipped. The two counts are separate: a damaged rule or zone can leave an event shown and
    // not skipped.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("shown");   // instances on 2025-01-01 .. 2025-12-31
        QTest::addColumn<int>("skipped");
        // One sound hour in January 2025, worth one in the shown count. Placed beside a broken
        // event, it proves that the damage stays with that event.
        const QByteArray good = "BEGIN:VEVENT\r\nUID:a\r\nDTSTART:20250110T100000Z\r\nDTEND:20250110T110000Z\r\nSUMMARY:ok\r\nEND:VEVENT\r\n";
        QTest::newRow("an event without DTSTART")
            << QByteArray("BEGIN:VCALENDAR\r\nVERSION:2.0\r\n" + good
                          + "BEGIN:VEVENT\r\nUID:b\r\nSUMMARY:no start\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << 1 << 1;
        QTest::newRow("a DTSTART that is no date")
            << QByteArray("BEGIN:VCALENDAR\r\n" + good
                          + "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:tomorrow\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << 1 << 1;
        // The text stops inside DTSTART and has no END lines. The complete event before the cut is
        // still shown, and the unfinished one counts as skipped.
        QTest::newRow("cut off in the middle of an event")
            << QByteArray("BEGIN:VCALENDAR\r\n" + good + "BEGIN:VEVENT\r\nUID:d\r\nDTSTART:2025") << 1 << 1;
        QTest::newRow("not a calendar at all") << QByteArray("<html><body>Sign in</body></html>") << 0 << 0;
        QTest::newRow("empty") << QByteArray() << 0 << 0;
        // The length is spelled out because the array would otherwise end at the first NUL: 17
        // characters for the first line, three raw bytes and the literal's own closing NUL make
        // 21. The sound event behind them is then neither shown nor counted as skipped.
        QTest::newRow("NUL bytes and binary")
            << QByteArray("BEGIN:VCALENDAR\r\n\0\xff\xfe", 21) + good + "END:VCALENDAR\r\n" << 0 << 0;
        QTest::newRow("an unknown zone reads as local time")
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:z\r\nDTSTART;TZID=Mars/Olympus:20250110T100000\r\n"
                          "SUMMARY:mars\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << 1 << 0;
        QTest::newRow("a broken RRULE keeps the first instance")
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:r\r\nDTSTART:20250110T100000Z\r\n"
                          "RRULE:FREQ=SOMETIMES;COUNT=x\r\nSUMMARY:r\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << 1 << 0;
        // The first instance lasts from 2025 to 2030 and so touches the range. The next 29
        // February is in 2028, about 99 million seconds after the start, which is what a search
        // going second by second would have to step through.
        QTest::newRow("a rule stepping by seconds through 29 February keeps its first instance")
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:s\r\nDTSTART:20250110T100000Z\r\n"
                          "DTEND:20300110T100000Z\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=29;BYHOUR=0;BYMINUTE=0\r\n"
                          "SUMMARY:s\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << 1 << 0;
        // The end lies a year before the start, yet the event is kept and shown once.
        QTest::newRow("an end before the start")
            << QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:e\r\nDTSTART:20250110T100000Z\r\n"
                          "DTEND:20240110T100000Z\r\nSUMMARY:e\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n") << 1 << 0;
        // Both calendars hold an event with the same UID, and both are shown: equal UIDs in
        // separate calendars are not merged.
        QTest::newRow("two calendars one after another (a CalDAV cache)")
            << QByteArray("BEGIN:VCALENDAR\r\n" + good + "END:VCALENDAR\r\nBEGIN:VCALENDAR\r\n" + good + "END:VCALENDAR\r\n") << 2 << 0;
    }

    void malformed()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, shown);
        QFETCH(int, skipped);
        // Passing the size keeps NUL bytes and what follows them in the text; a view made from the
        // bare pointer would stop at the first one.
        const auto feed = Feed::parse(std::string_view(text.constData(), std::size_t(text.size())));
        int n = 0;
        // The callback runs once per instance, however many days it covers, so this counts
        // instances and not day lines.
        feed->expand(dayOf(QStringLiteral("2025-01-01")), dayOf(QStringLiteral("2025-12-31")), [&](const Instance &) { ++n; });
        QCOMPARE(n, shown);
        QCOMPARE(feed->skipped(), skipped);
    }

    // Rules that would go on without end are cut, and the cut is per call.
    void boundedExpansion_data()
    {
        QTest::addColumn<QByteArray>("rule");
        // A value that begins with a semicolon brings its own parameter and colon; a plain one
        // gets its colon from the test.
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end"); // empty: none
        // About 13 million instances lie between this start and June 2025, the month the test asks
        // for.
        QTest::newRow("every second, for ever") << QByteArray("FREQ=SECONDLY") << "20250101T000000Z" << "";
        // Two billion minutes are some 3,800 years, so this COUNT ends the rule far too late to
        // keep the work small.
        QTest::newRow("every minute from 1970 with a huge COUNT") << QByteArray("FREQ=MINUTELY;COUNT=2000000000") << "19700101T000000Z" << "";
        QTest::newRow("a date that never comes") << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30") << "20250101T000000Z" << "";
        // Each stretch of the seven centuries it lasts would make libical
        // search its years again.
        QTest::newRow("a date that never comes, lasting centuries")
            << QByteArray("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30") << ";VALUE=DATE:13120114" << ";VALUE=DATE:20240301";
        // More than two thousand yearly instances come before the month asked for.
        QTest::newRow("yearly from year 1") << QByteArray("FREQ=YEARLY") << "00010101T000000Z" << "";
    }

    // Checks an upper limit only, so a rule cut before it reaches June 2025 passes with no
    // instance at all. The other half of the test is that expand returns.
    void boundedExpansion()
    {
        QFETCH(QByteArray, rule);
        QFETCH(QString, start);
        QFETCH(QString, end);
        // "20250101T000000Z" becomes "DTSTART:20250101T000000Z", and ";VALUE=DATE:13120114"
        // becomes "DTSTART;VALUE=DATE:13120114".
        const QByteArray property = [](const QString &value) {
            return value.startsWith(QLatin1Char(';')) ? value.toLatin1() : ":" + value.toLatin1();
        }(start);
        // The end is appended as it stands, so a row that gives one must start it with its own
        // separator. An empty end leaves the DTEND line out altogether.
        const QByteArray dtend = end.isEmpty() ? QByteArray() : "DTEND" + end.toLatin1() + "\r\n";
        const QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART" + property + "\r\n" + dtend
                                + "RRULE:" + rule + "\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto feed = Feed::parse(text.toStdString());
        int n = 0;
        feed->expand(dayOf(QStringLiteral("2025-06-01")), dayOf(QStringLiteral("2025-06-30")), [&](const Instance &) { ++n; });
        QVERIFY(n <= Feed::kMaxInstancesPerEvent);
    }

    // Every instance of a weekly event that lasts two thousand years touches
    // the page: the first kMaxInstancesPerEvent of them are shown, counted
    // from its start and past its EXDATEs, none dropped and none doubled.
    void centuriesLong_data()
    {
        QTest::addColumn<int>("excluded"); // weeks 1 to this one after the start are EXDATEs
        QTest::newRow("no EXDATE") << 0;
        QTest::newRow("the second and third week left out") << 2;
        // The second instance shown then starts 61 weeks after the first, so the search for it has
        // to go on past a whole year of excluded weeks.
        QTest::newRow("more weeks left out than a year holds") << 60;
    }

    void centuriesLong()
    {
        QFETCH(int, excluded);
        // The same day as the DTSTART in the text below; the two must be changed together, since
        // the expected starts are counted from here.
        const int startDay = dayNumber(25, 1, 6);
        QByteArray exdates;
        for (int week = 1; week <= excluded; ++week) {
            int y, m, d;
            dayFromNumber(startDay + 7 * week, &y, &m, &d);
            // The time repeats that of DTSTART, because an EXDATE takes out the instance whose
            // start it names. Week 1 gives 00250113T100000.
            exdates += QByteArray("EXDATE:") + QString::asprintf("%04d%02d%02d", y, m, d).toLatin1() + "T100000\r\n";
        }
        const QByteArray text = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:x\r\nDTSTART:00250106T100000\r\n"
                                "DTEND:20250706T110000\r\nRRULE:FREQ=WEEKLY\r\n"
                                + exdates + "SUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto feed = Feed::parse(text.toStdString());
        // The start is compared as wall clock seconds, day number times 86400 plus ten hours, with
        // no zone offset. It lies some 61 billion seconds before 1970, so 32 bits would not hold
        // it.
        const int64_t first = int64_t(startDay) * 86400 + 10 * 3600;
        const int64_t week = 7 * 86400;
        std::vector<int64_t> starts;
        feed->expand(dayOf(QStringLiteral("2025-06-01")), dayOf(QStringLiteral("2025-06-30")),
                     [&](const Instance &in) { starts.push_back(in.start); });
        // Sorting puts equal starts side by side, which adjacent_find needs to see a doubled one,
        // and makes the first, second and last entries below meaningful.
        std::sort(starts.begin(), starts.end());
        QCOMPARE(int(starts.size()), Feed::kMaxInstancesPerEvent);
        QVERIFY(std::adjacent_find(starts.begin(), starts.end()) == starts.end());
        QCOMPARE(starts[0], first);
        // With two weeks excluded, weeks 1 and 2 are gone and the second start is week 3.
        QCOMPARE(starts[1], first + (excluded + 1) * week);
        // Excluded weeks do not use up the limit: the first instance is week 0 and the later ones
        // are shifted by the number excluded, so the last is the limit less one, plus that number.
        QCOMPARE(starts.back(), first + (Feed::kMaxInstancesPerEvent - 1 + excluded) * week);
    }

    // Four alarms go in: one before the start, one counted from the end, one at a fixed moment and
    // one by mail. The first three must come out in the order of the text.
    void alarms()
    {
        const QByteArray text =
            "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nDTSTART:20250110T100000Z\r\nDTEND:20250110T110000Z\r\nSUMMARY:a\r\n"
            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT15M\r\nDESCRIPTION:x\r\nEND:VALARM\r\n"
            "BEGIN:VALARM\r\nACTION:AUDIO\r\nTRIGGER;RELATED=END:PT5M\r\nEND:VALARM\r\n"
            "BEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER;VALUE=DATE-TIME:20250109T120000Z\r\nEND:VALARM\r\n"
            "BEGIN:VALARM\r\nACTION:EMAIL\r\nTRIGGER:-PT1H\r\nEND:VALARM\r\n"
            "END:VEVENT\r\nEND:VCALENDAR\r\n";
        const auto feed = Feed::parse(text.toStdString());
        std::vector<Alarm> found;
        feed->expand(dayOf(QStringLiteral("2025-01-10")), dayOf(QStringLiteral("2025-01-10")),
                     [&](const Instance &in) { found.assign(in.alarms.begin(), in.alarms.end()); });
        // Also guards the indexing below, since QCOMPARE leaves the function when the sizes
        // differ.
        QCOMPARE(found.size(), std::size_t(3)); // EMAIL is not ours to send
        // Offsets are in seconds, and negative ones lie before the moment they relate to: -PT15M
        // is -900.
        QCOMPARE(found[0].offset, int64_t(-15 * 60));
        QVERIFY(!found[0].audio && !found[0].relatedEnd);
        QVERIFY(found[1].audio && found[1].relatedEnd);
        QCOMPARE(found[1].offset, int64_t(5 * 60));
        QVERIFY(found[2].absolute);
        QCOMPARE(found[2].atUtc, int64_t(QDateTime(QDate(2025, 1, 9), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
    }

    // The events are added out of order, so the result has to come from sort. The one at minute
    // 900 comes last although its final number is the lowest, so time goes before that number. Of
    // the three at minute 600, "z" leads despite its summary, and "a" and "b" follow by summary
    // although "b" was added first.
    void tableOrder()
    {
        EventTable t;
        const int d = dayNumber(2025, 1, 10);
        t.add(d, {"b", "c", 0, 1, false, 600, 660, 2});
        t.add(d, {"a", "c", 0, 1, false, 600, 660, 2});
        t.add(d, {"z", "c", 0, 2, false, 600, 660, 1});
        t.add(d, {"late", "c", 0, 1, false, 900, 960, 0});
        t.add(d, {"trip", "c", 0, 1, true, 0, 1440, 9});
        t.sort();
        QStringList order;
        for (const DayEvent &e : t.eventsOn(2025, 1, 10))
            order << QString::fromStdString(e.summary);
        QCOMPARE(order, (QStringList{"trip", "z", "a", "b", "late"}));
        // A day nothing was added to gives an empty list.
        QVERIFY(t.eventsOn(2025, 1, 11).empty());
    }

    // A floating time is the moment it names in the program's zone; one
    // skipped by a change to summer time is read with the offset before the
    // change, one that comes twice as its first coming (as mktime does).
    void floatingMoments_data()
    {
        // The expected moments are written in UTC, so they do not depend on the zone the row sets.
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QDateTime>("utc");
        QTest::newRow("Tokyo") << QByteArray("Asia/Tokyo") << QByteArray("20250110T090000")
                               << QDateTime(QDate(2025, 1, 10), QTime(0, 0), Qt::UTC);
        QTest::newRow("New York in summer") << QByteArray("America/New_York") << QByteArray("20250601T120000")
                                            << QDateTime(QDate(2025, 6, 1), QTime(16, 0), Qt::UTC);
        // 02:30 does not exist on this day. Read with the winter offset of five hours it is 07:30
        // UTC, which clocks there show as 03:30.
        QTest::newRow("New York, skipped hour") << QByteArray("America/New_York") << QByteArray("20250309T023000")
                                                << QDateTime(QDate(2025, 3, 9), QTime(7, 30), Qt::UTC);
        // The first 01:30 is still summer time, four hours behind UTC, hence 05:30; the second
        // would be 06:30.
        QTest::newRow("New York, hour twice") << QByteArray("America/New_York") << QByteArray("20251102T013000")
                                              << QDateTime(QDate(2025, 11, 2), QTime(5, 30), Qt::UTC);
        // The clock jumps from 02:00 to 02:30 here. With the earlier offset of ten and a half
        // hours, 02:15 is 15:45 UTC on the day before.
        QTest::newRow("Lord Howe, skipped half hour") << QByteArray("Australia/Lord_Howe") << QByteArray("20251005T021500")
                                                      << QDateTime(QDate(2025, 10, 4), QTime(15, 45), Qt::UTC);
        // The first 01:45 is eleven hours ahead of UTC, so 14:45 on the day before; the second
        // would be 15:15.
        QTest::newRow("Lord Howe, half hour twice") << QByteArray("Australia/Lord_Howe") << QByteArray("20250406T014500")
                                                    << QDateTime(QDate(2025, 4, 5), QTime(14, 45), Qt::UTC);
    }

    void floatingMoments()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QByteArray, start);
        QFETCH(QDateTime, utc);
        setZone(tz);
        const auto feed = Feed::parse("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:f\r\nDTSTART:" + start.toStdString()
                                      + "\r\nDURATION:PT1H\r\nSUMMARY:x\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
        std::vector<int64_t> starts;
        const int d = dayNumber(start.left(4).toInt(), start.mid(4, 2).toInt(), start.mid(6, 2).toInt());
        // A day is added on either side, so a start misread across midnight turns up as a wrong
        // moment and not as a missing instance.
        feed->expand(d - 1, d + 1, [&](const Instance &in) { starts.push_back(in.startUtc); });
        // Comparing whole lists also checks that there is exactly one instance.
        QCOMPARE(starts, std::vector<int64_t>{utc.toSecsSinceEpoch()});
    }

    // A snapshot shares a range with another only where both hold the very same month tables.
    void sharedMonths()
    {
        // Each call makes a new table, so two calls with the same summary give equal contents in
        // different objects. The event is on 10 January whatever month the table is later filed
        // under; that does no harm, as the comparison goes by the table's identity and not by its
        // events.
        const auto table = [](const char *summary) {
            auto t = std::make_shared<EventTable>();
            t->add(dayNumber(2025, 1, 10), {summary, "c", 0, 1, false, 600, 660, 1});
            t->sort();
            return std::shared_ptr<const EventTable>(t);
        };
        const auto january = table("a"), february = table("b");
        MonthTables before, after, changed;
        before.add(MonthTables::monthKey(2025, 1), january);
        before.add(MonthTables::monthKey(2025, 2), february);
        after.add(MonthTables::monthKey(2025, 1), january);
        after.add(MonthTables::monthKey(2025, 2), february);
        after.add(MonthTables::monthKey(2025, 3), table("c"));
        changed.add(MonthTables::monthKey(2025, 1), table("a"));
        const int jan1 = dayNumber(2025, 1, 1), jan31 = dayNumber(2025, 1, 31), feb28 = dayNumber(2025, 2, 28);
        QVERIFY(after.sameDays(before, jan1, jan31));
        QVERIFY(after.sameDays(before, jan1, feb28));
        QVERIFY(!after.sameDays(before, jan1, dayNumber(2025, 3, 1)));  // March is new
        QVERIFY(!changed.sameDays(before, jan1, jan31));                 // the same events, but worked out again
        QVERIFY(changed.sameDays(before, dayNumber(2025, 4, 1), dayNumber(2025, 4, 30))); // neither has April
        QVERIFY(!january->sameDays(*january, jan1, jan31));              // a single table does not know
    }

    // Going to a date and back must return the same number, also before 1970, where the numbers
    // are negative: -1 is 1969-12-31.
    void dayNumbers()
    {
        for (int n : {-719468, -1, 0, 1, 19000, 20147, 2932896}) {
            int y, m, d;
            dayFromNumber(n, &y, &m, &d);
            QCOMPARE(dayNumber(y, m, d), n);
        }
        // The round trip alone would also pass if both functions were off by the same amount, so
        // this fixes day 0, and the next line checks that 29 February 2024 is counted.
        QCOMPARE(dayNumber(1970, 1, 1), 0);
        QCOMPARE(dayNumber(2024, 3, 1) - dayNumber(2024, 2, 28), 2);
    }
};

// Written out in place of the Qt Test macro so that the zone is set before the first test; cleanup
// only does so after one. The exit code is what qExec returns, which is not zero when a test
// fails.
int main(int argc, char **argv)
{
    setZone("Asia/Tokyo");
    TestFeed t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_feed.moc"
