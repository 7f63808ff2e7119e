// SPDX-License-Identifier: MIT
#include <QtTest>

#include "core/calendar.h"
#include "core/clock.h"

using namespace ondrel::core;

namespace {

// Builds a date to show from plain ints, sparing the callers the casts to 16 bits. The clock
// fields are left as DisplayedDate sets them up.
DisplayedDate Page(int year, int month, int day = 1)
{
    DisplayedDate d;
    d.ViewYear = static_cast<uint16_t>(year);
    d.ViewMonth = static_cast<uint16_t>(month);
    d.ViewDay = static_cast<uint16_t>(day);
    return d;
}

// A clock that gives a different reading each time it is asked, so a test can
// tell which reading a field came from.
class SteppingClock : public Clock {
public:
    // Needs at least one reading, because now() falls back on the last one.
    explicit SteppingClock(std::vector<LocalDateTime> readings) : m_readings(std::move(readings)) {}
    LocalDateTime now() const override
    {
        // Once the list is used up the last reading repeats: with two readings, successive calls
        // give the first, the second, the second and so on.
        const LocalDateTime t = m_readings[std::min(m_next, m_readings.size() - 1)];
        // Counts on past the end of the list, so reads() gives the true number of calls and an
        // extra read is noticed.
        ++m_next;
        return t;
    }
    std::size_t reads() const { return m_next; }

private:
    std::vector<LocalDateTime> m_readings;
    // Mutable because now() is const in Clock, yet has to move on to the next reading.
    mutable std::size_t m_next = 0;
};

} // namespace

// Tests the calendar arithmetic, the filling of a month page, paging and the reading of the clock.
// Slots ending in _data supply the rows for the slot of the same name. Each test builds its own
// objects, so none depends on another having run. All but the last work on fixed dates or a clock
// made for the test; systemClockMatchesLocalTime() alone looks at the machine's time.
class TestCalendar : public QObject {
    Q_OBJECT

private slots:
    void daysInMonth_data();
    void daysInMonth();
    void dayOfWeek_data();
    void dayOfWeek();
    void dayOfWeekFollowsDayCount();
    void monthGrid_data();
    void monthGrid();
    void fillKeepsNoStaleCaption();
    void captions_data();
    void captions();
    void dateTitle();
    void noDayIsMinusOne_data();
    void noDayIsMinusOne();
    void readClockUsesTwoReadings();
    void todayCellAfterReadClock_data();
    void todayCellAfterReadClock();
    void paging_data();
    void paging();
    void pagingKeepsViewDay();
    void systemClockMatchesLocalTime();
};

// The February rows cover each case of the leap rule: 2024 divides by 4, 2100 by 100 but not by
// 400, 2000 by 400, and 2023 by none of them. Years 1 and 9999 are the ends of the supported
// range.
void TestCalendar::daysInMonth_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("days");
    QTest::newRow("Feb 1900, century not leap") << 1900 << 2 << 28;
    QTest::newRow("Feb 2000, fourth century leap") << 2000 << 2 << 29;
    QTest::newRow("Feb 2024 leap") << 2024 << 2 << 29;
    QTest::newRow("Feb 2100 not leap") << 2100 << 2 << 28;
    QTest::newRow("Feb 2023 common") << 2023 << 2 << 28;
    QTest::newRow("Feb year 4 leap") << 4 << 2 << 29;
    QTest::newRow("Feb year 1 common") << 1 << 2 << 28;
    QTest::newRow("Feb 9996 leap") << 9996 << 2 << 29;
    QTest::newRow("Jan") << 2024 << 1 << 31;
    QTest::newRow("Apr") << 2024 << 4 << 30;
    QTest::newRow("Jul") << 2024 << 7 << 31;
    // July and August both have 31 days, which a simple alternation of 31 and 30 would get wrong.
    QTest::newRow("Aug") << 2024 << 8 << 31;
    QTest::newRow("Sep") << 2024 << 9 << 30;
    QTest::newRow("Nov") << 2024 << 11 << 30;
    QTest::newRow("Dec 9999") << 9999 << 12 << 31;
}

void TestCalendar::daysInMonth()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, days);
    // QCOMPARE wants the same type on both sides, hence the conversion to int.
    QCOMPARE(int(DaysInMonth(uint16_t(year), uint16_t(month))), days);
}

void TestCalendar::dayOfWeek_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("weekday"); // 1 = Sunday
    QTest::newRow("1 Jan year 1, Monday") << 1 << 1 << 1 << 2;
    // A common year has 52 * 7 + 1 days, so it ends on the weekday it began with.
    QTest::newRow("31 Dec year 1, Monday") << 1 << 12 << 31 << 2;
    QTest::newRow("1 Jan 1970, Thursday") << 1970 << 1 << 1 << 5;
    QTest::newRow("1 Jan 2000, Saturday") << 2000 << 1 << 1 << 7;
    // With the next row this checks the step over a leap day in a century year: 3, then 4.
    QTest::newRow("29 Feb 2000, Tuesday") << 2000 << 2 << 29 << 3;
    QTest::newRow("1 Mar 2000, Wednesday") << 2000 << 3 << 1 << 4;
    QTest::newRow("1 Feb 2015, Sunday") << 2015 << 2 << 1 << 1;
    QTest::newRow("1 Aug 2020, Saturday") << 2020 << 8 << 1 << 7;
    QTest::newRow("1 Jan 2024, Monday") << 2024 << 1 << 1 << 2;
    QTest::newRow("1 May 2024, Wednesday") << 2024 << 5 << 1 << 4;
    QTest::newRow("1 Mar 2021, Monday") << 2021 << 3 << 1 << 2;
    QTest::newRow("1 Mar 2004, Monday") << 2004 << 3 << 1 << 2;
    // The first day of the Gregorian calendar. The rows for year 1 apply the same rules to the
    // time before it.
    QTest::newRow("15 Oct 1582, Friday") << 1582 << 10 << 15 << 6;
    QTest::newRow("31 Dec 9999, Friday") << 9999 << 12 << 31 << 6;
}

void TestCalendar::dayOfWeek()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, weekday);
    QCOMPARE(DayOfWeek(year, month, day), weekday);
}

// Walking every day from year 1 to 9999 must advance the weekday by exactly
// one each day: catches leap-rule slips that single dates can miss.
void TestCalendar::dayOfWeekFollowsDayCount()
{
    int expected = DayOfWeek(1, 1, 1);
    // Ties the walk to a known date. The loop compares days with one another, so without this a
    // constant shift of the weekday would go unnoticed.
    QCOMPARE(expected, 2);
    for (int y = 1; y <= 9999; ++y) {
        for (int m = 1; m <= 12; ++m) {
            // Month lengths come from DaysInMonth(), so the walk tests both functions against each
            // other: a month one day short or long would put the next month's first weekday out of
            // step.
            const int last = DaysInMonth(uint16_t(y), uint16_t(m));
            for (int d = 1; d <= last; ++d) {
                const int got = DayOfWeek(y, m, d);
                // There are over 3.6 million days, so the message is put together only on a
                // mismatch.
                if (got != expected)
                    QFAIL(qPrintable(QStringLiteral("%1-%2-%3: %4, expected %5")
                                         .arg(y).arg(m).arg(d).arg(got).arg(expected)));
                // Steps through 1 to 7 and back to 1: 6 gives 7, and 7 % 7 + 1 gives 1.
                expected = expected % 7 + 1;
            }
        }
    }
}

// Cells count from 0 in rows of seven starting on Sunday. The first cell is the weekday of the 1st
// minus 1, and the last is that plus the month's length minus 1. May 2024 begins on weekday 4, so
// it fills cells 3 to 3 + 31 - 1 = 33.
void TestCalendar::monthGrid_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("firstCell"); // cell of "1"
    QTest::addColumn<int>("lastCell");  // cell of the last day
    QTest::newRow("May 2024, Wednesday, 31 days") << 2024 << 5 << 3 << 33;
    // The tightest page: exactly four full rows, with no blank cell before the 1st.
    QTest::newRow("Feb 2015, Sunday, 28 days") << 2015 << 2 << 0 << 27;
    QTest::newRow("Aug 2020, Saturday, 31 days") << 2020 << 8 << 6 << 36;
    QTest::newRow("Feb 2024, Thursday, leap") << 2024 << 2 << 4 << 32;
    QTest::newRow("Jan year 1, Monday") << 1 << 1 << 1 << 31;
    QTest::newRow("Dec 9999, Wednesday") << 9999 << 12 << 3 << 33;
    // 6 + 30 - 1 = 35, the first cell of the sixth row, so five rows would lose the 30th.
    QTest::newRow("Sep 2029, Saturday, 30 days, sixth row") << 2029 << 9 << 6 << 35;
}

void TestCalendar::monthGrid()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, firstCell);
    QFETCH(int, lastCell);
    MonthPage page;
    FillMonthPage(Page(year, month), kNoDay, page);
    for (int n = 0; n < kCellCount; ++n) {
        // Cells before the 1st and after the last day must be empty strings; the others hold the
        // day number without padding, such as 3 - 3 + 1 = 1 for cell 3 in May 2024.
        const std::string expected =
            n < firstCell || n > lastCell ? std::string() : std::to_string(n - firstCell + 1);
        QVERIFY2(page.dayCaptions[n] == expected,
                 qPrintable(QStringLiteral("cell %1: \"%2\"").arg(n).arg(QString::fromStdString(page.dayCaptions[n]))));
    }
    // Checks the table itself: the two cells of a row must span as many days as the month has.
    QCOMPARE(lastCell - firstCell + 1, int(DaysInMonth(uint16_t(year), uint16_t(month))));
}

// Every call writes all 42 captions: a long page followed by a short one
// leaves nothing behind.
void TestCalendar::fillKeepsNoStaleCaption()
{
    // Both calls must share this page, since a fresh one would have nothing stale in it.
    MonthPage page;
    FillMonthPage(Page(2020, 8), kNoDay, page); // up to cell 36
    FillMonthPage(Page(2015, 2), kNoDay, page); // cells 0..27 only
    // August 2020 put 23 to 31 into cells 28 to 36, and those would still be there if the second
    // call skipped its blank cells.
    for (int n = 28; n < kCellCount; ++n)
        QVERIFY2(page.dayCaptions[n].empty(), qPrintable(QString::number(n)));
    // Cell 0 was blank in August, so "1" here shows that the second call did write the page.
    QCOMPARE(page.dayCaptions[0], std::string("1"));
}

void TestCalendar::captions_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("time");
    QTest::newRow("May 2024") << 2024 << 5 << 1 << 9 << 5 << 7
                              << QStringLiteral("2024年05月01日") << QStringLiteral("09時05分07秒");
    QTest::newRow("year 1 four digits") << 1 << 1 << 1 << 0 << 0 << 0
                                        << QStringLiteral("0001年01月01日") << QStringLiteral("00時00分00秒");
    QTest::newRow("last moment") << 9999 << 12 << 31 << 23 << 59 << 59
                                 << QStringLiteral("9999年12月31日") << QStringLiteral("23時59分59秒");
    // The day is not held to the month's length. pagingKeepsViewDay() meets such a date after
    // turning a page.
    QTest::newRow("day beyond the month is shown as is") << 2023 << 2 << 31 << 12 << 0 << 0
                                        << QStringLiteral("2023年02月31日") << QStringLiteral("12時00分00秒");
}

// Checks the captions twice, once as FillMonthPage() writes them and once from DateCaption() and
// TimeCaption() called directly, so the two ways cannot drift apart.
void TestCalendar::captions()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    QFETCH(QString, date);
    QFETCH(QString, time);
    DisplayedDate d = Page(year, month, day);
    d.ClockHour = uint16_t(hour);
    d.ClockMinute = uint16_t(minute);
    d.ClockSecond = uint16_t(second);
    MonthPage page;
    FillMonthPage(d, kNoDay, page);
    // The captions are UTF-8 in a std::string, which fromStdString() decodes for the comparison.
    QCOMPARE(QString::fromStdString(page.dateCaption), date);
    QCOMPARE(QString::fromStdString(page.timeCaption), time);
    QCOMPARE(QString::fromStdString(DateCaption(year, month, day)), date);
    QCOMPARE(QString::fromStdString(TimeCaption(hour, minute, second)), time);
}

void TestCalendar::dateTitle()
{
    // The title takes the month first and pads both numbers to two digits. Swapped arguments would
    // show as 01月05日.
    QCOMPARE(QString::fromStdString(DateTitle(5, 1)), QStringLiteral("[05月01日]Ondrel"));
    QCOMPARE(QString::fromStdString(DateTitle(12, 31)), QStringLiteral("[12月31日]Ondrel"));
}

void TestCalendar::noDayIsMinusOne_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::newRow("May 2024") << 2024 << 5;
    QTest::newRow("Feb 2015") << 2015 << 2;
    QTest::newRow("Aug 2020") << 2020 << 8;
    QTest::newRow("Jan year 1") << 1 << 1;
    QTest::newRow("Dec 9999") << 9999 << 12;
}

void TestCalendar::noDayIsMinusOne()
{
    QFETCH(int, year);
    QFETCH(int, month);
    MonthPage page;
    // FillMonthPage() returns the cell of the day it was asked for, or -1 if the page has no such
    // day.
    QCOMPARE(FillMonthPage(Page(year, month), kNoDay, page), -1);
    // A day the month lacks is found nowhere either.
    QCOMPARE(FillMonthPage(Page(year, month), 32, page), -1);
    // Day 0 must not be matched to a blank cell. In May 2024, counting back from the 1st in cell 3
    // would make cell 2 day 0.
    QCOMPARE(FillMonthPage(Page(year, month), 0, page), -1);
}

void TestCalendar::readClockUsesTwoReadings()
{
    // The date comes from the first reading, the time from the second: a read
    // across midnight gives the old date with the new time.
    SteppingClock clock({{2024, 5, 31, 23, 59, 59}, {2024, 6, 1, 0, 0, 0}});
    // Differs from both readings in year, month and day, so a date field that ReadClock() left
    // alone would be noticed.
    DisplayedDate d = Page(1990, 3, 3);
    ReadClock(d, clock);
    // A third reading, or a single one used for everything, would change how date and time combine
    // at midnight.
    QCOMPARE(clock.reads(), std::size_t(2));
    QCOMPARE(int(d.ViewYear), 2024);
    QCOMPARE(int(d.ViewMonth), 5);
    QCOMPARE(int(d.ViewDay), 31);
    QCOMPARE(int(d.ClockHour), 0);
    QCOMPARE(int(d.ClockMinute), 0);
    QCOMPARE(int(d.ClockSecond), 0);
}

void TestCalendar::todayCellAfterReadClock_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("1 May 2024") << 2024 << 5 << 1;
    QTest::newRow("31 May 2024") << 2024 << 5 << 31;
    QTest::newRow("28 Feb 2015") << 2015 << 2 << 28;
    QTest::newRow("31 Aug 2020") << 2020 << 8 << 31;
    QTest::newRow("29 Feb 2024") << 2024 << 2 << 29;
    QTest::newRow("1 Jan year 1") << 1 << 1 << 1;
    QTest::newRow("31 Dec 9999") << 9999 << 12 << 31;
}

// Follows the path from the clock to the marked cell: ReadClock() fills the date, then
// FillMonthPage() looks up its day. The cell is the number of blanks before the 1st plus day - 1,
// so 31 May 2024 lands in 3 + 30 = 33.
void TestCalendar::todayCellAfterReadClock()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    const FixedClock clock({year, month, day, 9, 5, 7});
    // Nothing is set here beforehand, so the fields checked below owe their values to ReadClock().
    DisplayedDate d;
    ReadClock(d, clock);
    MonthPage page;
    const int cell = FillMonthPage(d, d.ViewDay, page);
    const int lead = DayOfWeek(year, month, 1) - 1;
    QCOMPARE(cell, lead + day - 1);
    QCOMPARE(page.dayCaptions[cell], std::to_string(day));
    QCOMPARE(QString::fromStdString(page.timeCaption), QStringLiteral("09時05分07秒"));
}

// Buttons 0 and 4 go a year back and forward, 1 and 3 a month. Years run from 1 to 9999 and wrap
// round at both ends.
void TestCalendar::paging_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("newYear");
    QTest::addColumn<int>("newMonth");
    QTest::newRow("前年") << 2024 << 5 << 0 << 2023 << 5;
    QTest::newRow("前月") << 2024 << 5 << 1 << 2024 << 4;
    QTest::newRow("次月") << 2024 << 5 << 3 << 2024 << 6;
    QTest::newRow("次年") << 2024 << 5 << 4 << 2025 << 5;
    QTest::newRow("前月 across a year") << 2024 << 1 << 1 << 2023 << 12;
    QTest::newRow("次月 across a year") << 2024 << 12 << 3 << 2025 << 1;
    QTest::newRow("前年 on year 1 wraps") << 1 << 7 << 0 << 9999 << 7;
    QTest::newRow("次年 on 9999 wraps") << 9999 << 7 << 4 << 1 << 7;
    // A month step carries into the year, and the year then wraps: January of year 1 goes back to
    // December 9999.
    QTest::newRow("前月 on Jan year 1 wraps") << 1 << 1 << 1 << 9999 << 12;
    QTest::newRow("次月 on Dec 9999 wraps") << 9999 << 12 << 3 << 1 << 1;
    // The year changes when the step crosses from one year to another, not merely because the year
    // is at its limit.
    QTest::newRow("前月 on Feb year 1 stays in year 1") << 1 << 2 << 1 << 1 << 1;
    QTest::newRow("次月 on Nov 9999 stays in 9999") << 9999 << 11 << 3 << 9999 << 12;
    // Button 2 sits between the paging buttons, but PageBy() must leave the date alone for it.
    QTest::newRow("現在 is not paging") << 2024 << 5 << 2 << 2024 << 5;
}

void TestCalendar::paging()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, button);
    QFETCH(int, newYear);
    QFETCH(int, newMonth);
    // Day 17 and hour 9 are there to be found unchanged: paging moves the year and month and
    // nothing else.
    DisplayedDate d = Page(year, month, 17);
    d.ClockHour = 9;
    PageBy(d, button);
    QCOMPARE(int(d.ViewYear), newYear);
    QCOMPARE(int(d.ViewMonth), newMonth);
    QCOMPARE(int(d.ViewDay), 17);
    QCOMPARE(int(d.ClockHour), 9);
}

// From 31 January 2023 the next page is February with the day still 31. No cell matches, so the
// result is -1, while the date caption shows the 31st as it stands.
void TestCalendar::pagingKeepsViewDay()
{
    DisplayedDate d = Page(2023, 1, 31);
    PageBy(d, 3);
    MonthPage page;
    QCOMPARE(FillMonthPage(d, d.ViewDay, page), -1);
    QCOMPARE(QString::fromStdString(page.dateCaption), QStringLiteral("2023年02月31日"));
    QVERIFY(page.dayCaptions[31].empty()); // 28 days from Wednesday: cells 3..30
    // The last day stands in cell 3 + 28 - 1 = 30, right before the blank checked above.
    QCOMPARE(page.dayCaptions[30], std::string("28"));
}

// Checked against Qt's own reading of the local time. time() may run on a
// coarser clock than Qt's, so the reading may trail Qt's by up to a second.
void TestCalendar::systemClockMatchesLocalTime()
{
    // Takes Qt's time before and after the reading, so the reading can be held between the two
    // however long the call takes.
    const QDateTime before = QDateTime::currentDateTime();
    const LocalDateTime t = SystemClock().now();
    const QDateTime after = QDateTime::currentDateTime();
    const QDateTime read(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
    // Catches fields out of range, such as a month counted from 0, before the times are compared.
    QVERIFY2(read.isValid(), qPrintable(QStringLiteral("%1-%2-%3 %4:%5:%6").arg(t.year).arg(t.month)
                                            .arg(t.day).arg(t.hour).arg(t.minute).arg(t.second)));
    // The reading has whole seconds, so it can lie almost a second below the true time, besides
    // any lag of the coarser clock. That makes the lower bound two seconds. Dropping the fraction
    // can't put it ahead, so the upper bound needs no slack.
    QVERIFY2(read >= before.addSecs(-2) && read <= after,
             qPrintable(read.toString(Qt::ISODate) + QLatin1Char(' ') + before.toString(Qt::ISODateWithMs)));
}

// The calendar code needs no window system, so a core application is enough here.
QTEST_GUILESS_MAIN(TestCalendar)
#include "tst_calendar.moc"
