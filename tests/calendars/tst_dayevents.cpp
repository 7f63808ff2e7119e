// SPDX-License-Identifier: MIT
// A day's calendar events as its cell tells them: one marker per calendar,
// and one hint line per event.

#include <QtTest>

#include <string>
#include <vector>

#include "calendars/dayevents.h"

using ondrel::calendars::DayEvent;
using namespace ondrel::calendars;

namespace {

DayEvent Event(std::string summary, std::string calendar, int start, int end, bool allDay = false)
{
    DayEvent e;
    e.summary = std::move(summary);
    e.calendar = std::move(calendar);
    e.startMinute = start;
    e.endMinute = end;
    e.allDay = allDay;
    return e;
}

DayEvent OfCalendar(int key, int order, uint32_t rgb)
{
    DayEvent e = Event("x", "c", 0, 60);
    e.calendarKey = key;
    e.order = order;
    e.rgb = rgb;
    return e;
}

QString Q(const std::string &s) { return QString::fromStdString(s); }

} // namespace

class TestDayEvents : public QObject {
    Q_OBJECT
private slots:
    void eventLine_data();
    void eventLine();
    void linesOfACrowdedDay();
    void markersOnePerCalendarInTheirOrder();
};

void TestDayEvents::eventLine_data()
{
    QTest::addColumn<bool>("allDay");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("calendar");
    QTest::addColumn<QString>("line");
    QTest::newRow("timed") << false << 600 << 660 << "会議" << "仕事" << "10:00–11:00 会議（仕事）";
    QTest::newRow("all day") << true << 0 << 1440 << "旅行" << "家族" << "終日 旅行（家族）";
    // Cut at midnight by the index: from an earlier day, past this one.
    QTest::newRow("from the day before") << false << 0 << 90 << "夜勤" << "仕事" << "00:00–01:30 夜勤（仕事）";
    QTest::newRow("into the next day") << false << 1410 << 1440 << "夜勤" << "仕事" << "23:30–24:00 夜勤（仕事）";
    QTest::newRow("no length: one time") << false << 540 << 540 << "電話" << "仕事" << "09:00 電話（仕事）";
    QTest::newRow("no summary") << false << 600 << 660 << "" << "仕事" << "10:00–11:00 （無題）（仕事）";
    QTest::newRow("no calendar name") << true << 0 << 1440 << "旅行" << "" << "終日 旅行";
    // A hint is lines: a summary's own breaks and tabs must not add any.
    QTest::newRow("folded summary") << false << 600 << 660 << "  会議\r\n\t第2回  " << "仕事"
                                    << "10:00–11:00 会議 第2回（仕事）";
    QTest::newRow("minutes out of range") << false << -5 << 2000 << "x" << "c" << "00:00–24:00 x（c）";
}

void TestDayEvents::eventLine()
{
    QFETCH(bool, allDay);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, summary);
    QFETCH(QString, calendar);
    QFETCH(QString, line);
    const DayEvent e = Event(summary.toStdString(), calendar.toStdString(), start, end, allDay);
    QCOMPARE(Q(EventLine(e)), line);
}

// Lines in the index's order; a long summary is cut after whole characters;
// past the limit the last line counts the rest.
void TestDayEvents::linesOfACrowdedDay()
{
    std::vector<DayEvent> events = {Event("旅行", "家族", 0, 1440, true), Event("会議", "仕事", 600, 660)};
    QCOMPARE(Q(EventLines(events)), QStringLiteral("終日 旅行（家族）\n10:00–11:00 会議（仕事）"));
    QCOMPARE(Q(EventLines({})), QString());

    std::string longSummary;
    for (int i = 0; i < 100; ++i)
        longSummary += "長";
    const QString cut = Q(EventLine(Event(longSummary, "c", 0, 60)));
    QCOMPARE(cut, QStringLiteral("00:00–01:00 ") + QString(80, QChar(0x9577)) + QStringLiteral("…（c）"));

    for (int i = 0; i < 20; ++i)
        events.push_back(Event("予定" + std::to_string(i), "仕事", 700 + i, 800));
    const QStringList lines = Q(EventLines(events, 12)).split('\n');
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines.first(), QStringLiteral("終日 旅行（家族）"));
    QCOMPARE(lines.at(10), QStringLiteral("11:48–13:20 予定8（仕事）"));
    QCOMPARE(lines.last(), QStringLiteral("ほか 11 件"));
    // Exactly at the limit nothing is counted.
    events.resize(12);
    QCOMPARE(Q(EventLines(events, 12)).split('\n').last(), QStringLiteral("11:49–13:20 予定9（仕事）"));
}

void TestDayEvents::markersOnePerCalendarInTheirOrder()
{
    QCOMPARE(MarkersOf({}), DayMarkers{});
    // Two events of one calendar: one marker. The calendar of order 1 comes
    // first though its event is later in the day.
    DayMarkers m = MarkersOf({OfCalendar(7, 3, 0x00FF00), OfCalendar(2, 1, 0xFF0000), OfCalendar(7, 3, 0x00FF00)});
    QCOMPARE(m.colours, (std::vector<uint32_t>{0xFF0000, 0x00FF00}));
    QVERIFY(!m.more);
    // Four calendars: three markers and the "+".
    m = MarkersOf({OfCalendar(1, 4, 0x000001), OfCalendar(2, 3, 0x000002), OfCalendar(3, 2, 0x000003),
                   OfCalendar(4, 1, 0x000004)});
    QCOMPARE(m.colours, (std::vector<uint32_t>{4, 3, 2}));
    QVERIFY(m.more);
    // Exactly three: no "+"; a colour's stray top byte is no colour.
    m = MarkersOf({OfCalendar(1, 1, 0xFF112233), OfCalendar(2, 2, 2), OfCalendar(3, 3, 3)});
    QCOMPARE(m.colours, (std::vector<uint32_t>{0x112233, 2, 3}));
    QVERIFY(!m.more);
}

QTEST_GUILESS_MAIN(TestDayEvents)
#include "tst_dayevents.moc"
