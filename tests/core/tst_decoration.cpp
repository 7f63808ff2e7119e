// SPDX-License-Identifier: MIT
#include <QtTest>

#include <string>

#include "core/calendar.h"
#include "core/decoration.h"
#include "core/profilestore.h"
#include "core/schedule.h"

using namespace ondrel::core;

namespace {

// Four colours no default shares, so a swapped setting shows.
FontOptions Colors()
{
    // The values also have to differ from each other, because the checks compare colours only: a
    // cell painted with the wrong setting is found by its number, such as 0x333333 where 0x222222
    // was due.
    FontOptions f;
    f.fontColor1 = 0x111111;
    f.fontColor2 = 0x222222;
    f.fontColor3 = 0x333333;
    f.fontColor4 = 0x444444;
    return f;
}

// Captions and cells share one index, so a day is located by its caption text and that index then
// picks its CellDecoration. Tests can therefore ask for a date without working out on which
// weekday the month starts.
struct Decorated {
    MonthPage captions;
    PageDecoration page;
    Color todayColor = 0;

    int cellOf(int day) const
    {
        // Compares with the plain decimal text, so day 8 matches "8". Empty captions of cells
        // outside the month can't match.
        for (int n = 0; n < kCellCount; ++n)
            if (captions.dayCaptions[n] == std::to_string(day))
                return n;
        // Asking for a day the month lacks, such as the 30th of February 2015, ends the program
        // here. That is why no return follows, and why day() can't index with a made-up cell.
        qFatal("day %d is not on the page", day);
    }
    // The reference points into this object's page, so the Decorated must outlive its use.
    const CellDecoration &day(int d) const { return page.cells[cellOf(d)]; }
};

// The page refresh: captions, column colours, then the decoration. page
// starts with the given stale state, as the labels keep it from a previous page.
Decorated Decorate(int year, int month, const MonthSchedule &schedule, ProfileStore &store,
                   int todayCell = 0, const CellDecoration &stale = {},
                   const MonthHolidays *national = nullptr)
{
    // A fresh result for each call, so two pages in one test, as in nationalHolidays(), share
    // nothing.
    Decorated r;
    DisplayedDate date;
    date.ViewYear = uint16_t(year);
    date.ViewMonth = uint16_t(month);
    // The captions must exist before DecorateDays(), which is given them to tell which day, if
    // any, a cell shows. The returned cell is ignored here; todayColor() makes its own call with a
    // real day to get it.
    FillMonthPage(date, kNoDay, r.captions);
    // Goes before the two passes, so whatever stale hatch or hint is left at the end is one that
    // neither pass cleared.
    r.page.cells.fill(stale);
    // Must run before DecorateDays(). It repaints every cell, so in the other order it would wipe
    // the holiday colours, and ordinary days rely on the column colour it leaves behind.
    ApplyColumnColors(Colors(), r.page);
    r.todayColor = DecorateDays(r.captions, date, schedule, store, Colors(), todayCell, r.page,
                                national);
    return r;
}

// The expected colour of a day that is no holiday. Weeks start on Sunday: cell 14 gives 14 % 7 = 0
// and fontColor2, cell 6 gives fontColor3 as a Saturday, and cell 10 gives column 3 and
// fontColor1.
Color ColumnColor(int cell)
{
    const FontOptions f = Colors();
    const int column = cell % 7;
    return column == 0 ? f.fontColor2 : column == 6 ? f.fontColor3 : f.fontColor1;
}

// Kept as a QString because the data tables stream it into QString columns and a failed comparison
// then prints readable text.
const QString kSubstitute = QString::fromUtf8(kSubstituteHolidayText);

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table, and the
// slot without that ending then runs once for each row, so the two names must stay paired. The
// class has no fields, so no slot can depend on what another left.
class TestDecoration : public QObject {
    Q_OBJECT

private slots:
    void columnColors();
    void flags_data();
    void flags();
    void emptyCellsClear();
    void hints();
    void substituteOnPage_data();
    void substituteOnPage();
    void substituteHoliday_data();
    void substituteHoliday();
    void loadedFromStore();
    void nationalHolidays_data();
    void nationalHolidays();
    void holidayHint_data();
    void holidayHint();
    void todayColor_data();
    void todayColor();
    void blink_data();
    void blink();
    void blinkAlternates_data();
    void blinkAlternates();
};

void TestDecoration::columnColors()
{
    PageDecoration page;
    for (CellDecoration &c : page.cells) {
        // A colour that no column uses, so a cell the function skipped would show. The hint and
        // hatch are planted for the opposite reason: they must survive, since clearing them is the
        // work of DecorateDays().
        c.color = 0xABCDEF;
        c.hint = "kept";
        c.hatched = true;
    }
    ApplyColumnColors(Colors(), page);
    const FontOptions f = Colors();
    for (int n = 0; n < kCellCount; ++n) {
        QCOMPARE(page.cells[n].color, ColumnColor(n));
        QCOMPARE(page.cells[n].hint, std::string("kept"));
        QVERIFY(page.cells[n].hatched);
    }
    // These three cells are checked without ColumnColor(), so an error shared by the helper and
    // the code can't hide: 0 is a Sunday, 41 % 7 = 6 a Saturday, 38 % 7 = 3 a Wednesday.
    QCOMPARE(page.cells[0].color, f.fontColor2);
    QCOMPARE(page.cells[41].color, f.fontColor3);
    QCOMPARE(page.cells[38].color, f.fontColor1);
    // The date label belongs to no column and takes the ordinary weekday colour.
    QCOMPARE(page.dateColor, f.fontColor1);
}

// The rows show how the flag byte splits: a nonzero low half hatches the cell and a nonzero high
// half makes it a holiday. 0x1A has A below and 1 above, so it does both.
void TestDecoration::flags_data()
{
    QTest::addColumn<int>("day");   // of May 2024
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("hatched");
    QTest::addColumn<bool>("holiday");
    // 8 May is a Wednesday, 4 May a Saturday, 12 May a Sunday.
    QTest::newRow("Wednesday 0x00") << 8 << 0x00 << false << false;
    QTest::newRow("Wednesday 0x11 hatch and colour") << 8 << 0x11 << true << true;
    QTest::newRow("Wednesday 0x01 hatch only") << 8 << 0x01 << true << false;
    QTest::newRow("Wednesday 0x08 hatch only") << 8 << 0x08 << true << false;
    // Any bit of the low half is enough, not just 0x01. A test for equality with one value would
    // fail here and on 0x08.
    QTest::newRow("Wednesday 0x0F hatch only") << 8 << 0x0F << true << false;
    QTest::newRow("Wednesday 0x10 colour only") << 8 << 0x10 << false << true;
    QTest::newRow("Wednesday 0x20 colour only") << 8 << 0x20 << false << true;
    QTest::newRow("Wednesday 0x80 colour only") << 8 << 0x80 << false << true;
    QTest::newRow("Wednesday 0xF0 colour only") << 8 << 0xF0 << false << true;
    QTest::newRow("Wednesday 0x1A both") << 8 << 0x1A << true << true;
    // 4 May is in cell 6, where the column colour is fontColor3; the holiday colour has to replace
    // it.
    QTest::newRow("Saturday holiday takes fontColor2") << 4 << 0x10 << false << true;
    QTest::newRow("Saturday mark keeps fontColor3") << 4 << 0x01 << true << false;
    // The Sunday column already has fontColor2, so the colour can't tell a holiday from a plain
    // Sunday here. The row is useful for the hatch and for the Monday exception in flags().
    QTest::newRow("Sunday holiday") << 12 << 0x11 << true << true;
}

void TestDecoration::flags()
{
    QFETCH(int, day);
    QFETCH(int, flags);
    QFETCH(bool, hatched);
    QFETCH(bool, holiday);
    MonthSchedule schedule;
    // DayFlags is indexed by the day of the month itself, so slot 8 is the 8th.
    schedule.DayFlags[day] = uint8_t(flags);
    // Left empty, so the flag set above is the only source of a holiday on this page.
    MemoryProfileStore store;
    const Decorated d = Decorate(2024, 5, schedule, store);
    const int cell = d.cellOf(day);
    QCOMPARE(d.page.cells[cell].hatched, hatched);
    QCOMPARE(d.page.cells[cell].color, holiday ? Colors().fontColor2 : ColumnColor(cell));
    // Flags alone give no hint; text comes from a comment, a substitute holiday or a national
    // holiday.
    QVERIFY(d.page.cells[cell].hint.empty());
    // No other cell is touched (a Sunday holiday on the 12th raises the 13th, a Monday).
    for (int n = 0; n < kCellCount; ++n) {
        // 1 May 2024 is in cell 3, so the 12th is in cell 14 and the 13th in cell 15. That Monday
        // becomes a substitute holiday by the Sunday's flag and has to be left out of the check
        // for untouched cells.
        if (n == cell || (day == 12 && n == d.cellOf(13)))
            continue;
        QCOMPARE(d.page.cells[n].color, ColumnColor(n));
        QVERIFY(!d.page.cells[n].hatched);
    }
}

// Cells outside the month lose the hatch and hint of the page before, even
// when MonthSchedule holds entries for every slot.
void TestDecoration::emptyCellsClear()
{
    MonthSchedule schedule;
    // Runs to 31 although the month has 28 days, so slots 29 to 31 hold entries that must not
    // reach the page.
    for (int d = 1; d <= 31; ++d) {
        schedule.DayFlags[d] = 0x11;
        schedule.DayComments[d] = "entry " + std::to_string(d);
    }
    MemoryProfileStore store;
    CellDecoration stale;
    stale.hatched = true;
    stale.hint = "stale";
    // February 2015 fills cells 0..27 only.
    const Decorated d = Decorate(2015, 2, schedule, store, 0, stale);
    for (int n = 0; n < kCellCount; ++n) {
        const CellDecoration &c = d.page.cells[n];
        // 1 February 2015 is a Sunday, so cell n shows day n + 1 and the 28 days end exactly at
        // cell 27.
        if (n < 28) {
            QVERIFY(c.hatched);
            // Each Monday after the first Sunday also counts as a substitute holiday here, but its
            // own comment stays: cell 1 reads "entry 2" and not the substitute text.
            QCOMPARE(c.hint, "entry " + std::to_string(n + 1));
        } else {
            // The cell number is passed as the message because a bare failure inside the loop
            // wouldn't say which cell it was.
            QVERIFY2(!c.hatched, qPrintable(QString::number(n)));
            QVERIFY2(c.hint.empty(), qPrintable(QString::number(n)));
            QCOMPARE(c.color, ColumnColor(n));
        }
    }
}

void TestDecoration::hints()
{
    MonthSchedule schedule;
    // Comment and hint are both UTF-8 std::string, so the text must come through byte for byte.
    schedule.DayComments[8] = "会議";
    schedule.DayFlags[9] = 0x01; // mark without comment
    MemoryProfileStore store;
    CellDecoration stale;
    // Put on every cell, so the empty hints of the 9th and 10th prove that days inside the month
    // are cleared too, not just the empty cells.
    stale.hint = "stale";
    stale.hatched = true;
    const Decorated d = Decorate(2024, 5, schedule, store, 0, stale);
    QCOMPARE(d.day(8).hint, std::string("会議"));
    QVERIFY(!d.day(8).hatched); // a comment alone does not hatch
    QVERIFY(d.day(9).hint.empty());
    QVERIFY(d.day(9).hatched);
    QVERIFY(d.day(10).hint.empty());
    QVERIFY(!d.day(10).hatched);
}

void TestDecoration::substituteOnPage_data()
{
    QTest::addColumn<QString>("mondayComment");
    QTest::addColumn<QString>("hint");
    QTest::newRow("no comment: 振替休日") << QString() << kSubstitute;
    // The user's comment replaces the default text and isn't joined to it. National holiday names
    // behave differently: they are put above the comment.
    QTest::newRow("comment wins") << QStringLiteral("代休") << QStringLiteral("代休");
}

// Sunday 5 May 2024 is a holiday, so Monday the 6th is a substitute holiday.
void TestDecoration::substituteOnPage()
{
    QFETCH(QString, mondayComment);
    QFETCH(QString, hint);
    MonthSchedule schedule;
    schedule.DayFlags[5] = 0x10;
    // The first row stores an empty string here, which counts as having no comment.
    schedule.DayComments[6] = mondayComment.toStdString();
    MemoryProfileStore store;
    const Decorated d = Decorate(2024, 5, schedule, store);
    QCOMPARE(d.day(6).color, Colors().fontColor2);
    QCOMPARE(QString::fromStdString(d.day(6).hint), hint);
    // The hatch follows the Monday's own flags, which are 0; the Sunday passes on only the
    // holiday.
    QVERIFY(!d.day(6).hatched);
    QCOMPARE(d.day(7).color, Colors().fontColor1); // one day back only
    QVERIFY(d.day(7).hint.empty());
}

void TestDecoration::substituteHoliday_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("scheduleHoliday"); // every MonthSchedule slot flagged 0x10
    // Expected from the overload that gets the MonthSchedule as well as the store; the next column
    // is for the overload that has only the store. The rows differ only where the Sunday lies in
    // the same month.
    QTest::addColumn<bool>("mainForm");
    QTest::addColumn<bool>("messageForm");

    // Sections are named by month without a year, so this one entry serves as 31 December of
    // whichever year comes before the date in the row.
    const QByteArray dec31 = "[Month12]\r\n31=10 Sunday\r\n";
    QTest::newRow("1 Jan 2024 after holiday Month12 31") << 2024 << 1 << 1 << dec31 << false << true << true;
    // The value 01 has a zero high half, so the Sunday is marked but is no holiday and passes
    // nothing on.
    QTest::newRow("1 Jan 2024, mark only on 31 Dec") << 2024 << 1 << 1 << QByteArray("[Month12]\r\n31=01 x\r\n") << false << false << false;
    // The digits are hexadecimal in either case and need no comment after them: 1a has high half
    // 1, hence a holiday.
    QTest::newRow("1 Jan 2024, hand-edited 1a") << 2024 << 1 << 1 << QByteArray("[Month12]\r\n31=1a\r\n") << false << true << true;
    QTest::newRow("1 Jan 2024, 30 Dec is not the Sunday") << 2024 << 1 << 1 << QByteArray("[Month12]\r\n30=10 x\r\n") << false << false << false;
    QTest::newRow("1 Jan 2024, nothing stored") << 2024 << 1 << 1 << QByteArray() << false << false << false;
    // Every slot is flagged, but the schedule holds January, so its slot 31 is 31 January. Using
    // it for 31 December would wrongly give true.
    QTest::newRow("1 Jan 2024 ignores MonthSchedule") << 2024 << 1 << 1 << QByteArray() << true << false << false;
    QTest::newRow("1 Mar 2021 looks at Month2 28") << 2021 << 3 << 1 << QByteArray("[Month2]\r\n28=10 x\r\n") << false << true << true;
    // The file may hold an entry for the 29th although 2021 has no such day, so the length of
    // February must come from the year and not from which keys exist.
    QTest::newRow("1 Mar 2021 not at Month2 29") << 2021 << 3 << 1 << QByteArray("[Month2]\r\n29=10 x\r\n") << false << false << false;
    // In 2004 the Sunday before 1 March is 29 February. With the row after it, this shows that the
    // leap year moves the lookup by exactly one day.
    QTest::newRow("1 Mar 2004 looks at Month2 29") << 2004 << 3 << 1 << QByteArray("[Month2]\r\n29=10 x\r\n") << false << true << true;
    QTest::newRow("1 Mar 2004 not at Month2 28") << 2004 << 3 << 1 << QByteArray("[Month2]\r\n28=10 x\r\n") << false << false << false;
    // 1 January of year 1 is a Monday, but no earlier year exists to look into, so the answer is
    // false even with a holiday under Month12.
    QTest::newRow("1 Jan year 1 never") << 1 << 1 << 1 << dec31 << true << false << false;
    QTest::newRow("1 Jan year 7 reads year 6's December") << 7 << 1 << 1 << dec31 << false << true << true;
    // 1 May 2024 is a Wednesday. A holiday on the day before counts only when the date itself is a
    // Monday.
    QTest::newRow("not a Monday: 1 May 2024") << 2024 << 5 << 1 << QByteArray("[Month4]\r\n30=10 x\r\n") << true << false << false;
    // The Monday before is a holiday, yet Tuesday gets nothing: this rule doesn't move on to a
    // later weekday, as the national one does.
    QTest::newRow("not a Monday: Tuesday 7 May 2024") << 2024 << 5 << 7 << QByteArray("[Month5]\r\n6=10 x\r\n") << true << false << false;
    // Inside a month the main window asks MonthSchedule, the message window the store.
    QTest::newRow("6 May 2024, holiday in MonthSchedule only") << 2024 << 5 << 6 << QByteArray() << true << true << false;
    QTest::newRow("6 May 2024, holiday in the store only") << 2024 << 5 << 6 << QByteArray("[Month5]\r\n5=10 x\r\n") << false << false << true;
    QTest::newRow("6 May 2024, mark in the store") << 2024 << 5 << 6 << QByteArray("[Month5]\r\n5=01 x\r\n") << false << false << false;
    // Both sources name the 30th as a holiday, so the two overloads agree even on the last day of
    // the year.
    QTest::newRow("31 Dec 2029, last day a Monday") << 2029 << 12 << 31 << QByteArray("[Month12]\r\n30=10 x\r\n") << true << true << true;
}

void TestDecoration::substituteHoliday()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QByteArray, ini);
    QFETCH(bool, scheduleHoliday);
    QFETCH(bool, mainForm);
    QFETCH(bool, messageForm);
    MonthSchedule schedule;
    // Fills every slot, so a wrong index into the schedule would also find a holiday and show as a
    // wrong true.
    if (scheduleHoliday)
        schedule.DayFlags.fill(0x10);
    MemoryProfileStore store(ini.toStdString());
    QCOMPARE(IsSubstituteHoliday(year, month, day, schedule, store), mainForm);
    QCOMPARE(IsSubstituteHoliday(year, month, day, store), messageForm);
    // Reading a missing section or key must not create it, so the text has to be the same byte for
    // byte.
    QCOMPARE(store.text(), ini.toStdString()); // only read
}

// The whole road: entries in the file, the month loaded, the page decorated;
// the Sunday before the 1st comes from the file.
void TestDecoration::loadedFromStore()
{
    MemoryProfileStore store("[Month12]\r\n"
                             "31=10 Sunday\r\n"
                             "[Month1]\r\n"
                             "6=11 Saturday holiday\r\n"
                             "10=01 marked\r\n"
                             "14=10 Sunday\r\n");
    MonthSchedule schedule;
    // Takes only the entries of month 1. The holiday of 31 December isn't in the schedule and
    // reaches the page through the store that Decorate() passes on.
    LoadMonthSchedule(store, 1, schedule);
    const Decorated d = Decorate(2024, 1, schedule, store);
    const Color holiday = Colors().fontColor2;
    // 1 January 2024 is a Monday, hence cell 1. Checked first, because the substitute expected on
    // the 1st depends on it.
    QCOMPARE(d.cellOf(1), 1);
    QCOMPARE(d.day(1).color, holiday);
    QCOMPARE(QString::fromStdString(d.day(1).hint), kSubstitute);
    QCOMPARE(d.day(6).color, holiday);
    QVERIFY(d.day(6).hatched);
    // The two flag digits and the blank after them are not part of the comment.
    QCOMPARE(d.day(6).hint, std::string("Saturday holiday"));
    QCOMPARE(d.day(10).color, Colors().fontColor1);
    QVERIFY(d.day(10).hatched);
    // The 14th is a Sunday flagged 10 in the file, so the 15th gets the substitute colour from
    // inside the month, by way of the schedule.
    QCOMPARE(d.day(15).color, holiday);
    QCOMPARE(QString::fromStdString(d.day(15).hint), kSubstitute);
    QCOMPARE(d.day(2).color, Colors().fontColor1);
    QCOMPARE(d.day(16).color, Colors().fontColor1);
}

void TestDecoration::nationalHolidays_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QByteArray>("ini"); // the month's entries, loaded as the page loads them
    QTest::addColumn<bool>("holidayColor");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<bool>("hatched");

    // 3 May 2026 is a Sunday, and the 4th and 5th are holidays themselves, so the day off moves to
    // Wednesday. The user's rule reaches only Mondays, so this colour can come only from the
    // national table.
    QTest::newRow("Wed 6 May 2026: substitute for Sunday 3 May") << 2026 << 5 << 6 << QByteArray()
        << true << kSubstitute << false;
    // A Monday after a holiday Sunday, but it has a name of its own, which is shown without the
    // substitute text.
    QTest::newRow("Mon 4 May 2026: みどりの日") << 2026 << 5 << 4 << QByteArray() << true
        << QStringLiteral("みどりの日") << false;
    QTest::newRow("Thu 7 May 2026: ordinary") << 2026 << 5 << 7 << QByteArray() << false << QString()
        << false;
    QTest::newRow("Sat 23 Nov 2024: holiday colour, not Saturday's") << 2024 << 11 << 23 << QByteArray()
        << true << QStringLiteral("勤労感謝の日") << false;
    // The name comes first and the comment on the next line. The hatch still comes from the user's
    // 01, as national holidays don't set it.
    QTest::newRow("name above the comment, mark kept") << 2026 << 5 << 5
        << QByteArray("[Month5]\r\n5=01 picnic\r\n") << true
        << QStringLiteral("こどもの日\npicnic") << true;
    // The user's 10 on Sunday the 3rd makes Monday the 4th a substitute by the user's rule as
    // well, so that text stands under the national name as a comment would.
    QTest::newRow("user's substitute under the name") << 2026 << 5 << 4
        << QByteArray("[Month5]\r\n3=10 x\r\n") << true << QStringLiteral("みどりの日\n振替休日")
        << false;
    // Sunday 5 May 2024 is a holiday in both sources, so both give the same text for the 6th, and
    // it must not appear twice.
    QTest::newRow("both say 振替休日: once") << 2024 << 5 << 6
        << QByteArray("[Month5]\r\n5=10 x\r\n") << true << kSubstitute << false;
    QTest::newRow("before the law: 1 May 1948 ordinary") << 1948 << 5 << 3 << QByteArray() << false
        << QString() << false;
    QTest::newRow("2019-05-01 one-off day") << 2019 << 5 << 1 << QByteArray() << true
        << QStringLiteral("天皇の即位の日") << false;
}

// The national holidays as the page shows them, over the user's entries;
// without them (null) the same page is what the user's flags alone make.
void TestDecoration::nationalHolidays()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QByteArray, ini);
    QFETCH(bool, holidayColor);
    QFETCH(QString, hint);
    QFETCH(bool, hatched);
    MemoryProfileStore store(ini.toStdString());
    MonthSchedule schedule;
    LoadMonthSchedule(store, uint16_t(month), schedule);
    // Indexed by day of the month like the schedule. Only its address is passed on, so it must
    // live through the Decorate() call.
    const MonthHolidays national = HolidaysOfMonth(year, month);
    const Decorated on = Decorate(year, month, schedule, store, 0, {}, &national);
    const int cell = on.cellOf(day);
    QCOMPARE(on.day(day).color, holidayColor ? Colors().fontColor2 : ColumnColor(cell));
    QCOMPARE(QString::fromStdString(on.day(day).hint), hint);
    QCOMPARE(on.day(day).hatched, hatched);

    // Without them: exactly what the page was before, cell by cell.
    const Decorated off = Decorate(year, month, schedule, store);
    for (int n = 0; n < kCellCount; ++n) {
        // std::stoi throws on an empty string, so an empty cell is turned into 0, which the lines
        // below read as no day.
        const int d = off.captions.dayCaptions[n].empty() ? 0 : std::stoi(off.captions.dayCaptions[n]);
        Color expected = ColumnColor(n);
        std::string expectedHint = d ? schedule.DayComments[d] : std::string();
        if (d && isHoliday(schedule.DayFlags[d]))
            expected = Colors().fontColor2;
        // Applied after the day's own flag. Both give the same colour, but only the substitute
        // adds text, and then only where the user wrote none.
        if (d && IsSubstituteHoliday(year, month, d, schedule, store)) {
            expected = Colors().fontColor2;
            if (expectedHint.empty())
                expectedHint = kSubstituteHolidayText;
        }
        QCOMPARE(off.page.cells[n].color, expected);
        QCOMPARE(off.page.cells[n].hint, expectedHint);
        QCOMPARE(off.page.cells[n].hatched, d != 0 && isMarked(schedule.DayFlags[d]));
    }
}

void TestDecoration::holidayHint_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("result");
    QTest::newRow("no holiday") << QString() << QStringLiteral("会議") << QStringLiteral("会議");
    QTest::newRow("no hint") << QStringLiteral("元日") << QString() << QStringLiteral("元日");
    // One line break joins the two parts, with the name first.
    QTest::newRow("both") << QStringLiteral("元日") << QStringLiteral("初詣") << QStringLiteral("元日\n初詣");
    // Equal texts are shown once; this is what keeps a substitute known to both sources from being
    // doubled on the page.
    QTest::newRow("the same") << kSubstitute << kSubstitute << kSubstitute;
}

void TestDecoration::holidayHint()
{
    QFETCH(QString, name);
    QFETCH(QString, hint);
    QFETCH(QString, result);
    const std::string n = name.toStdString();
    QCOMPARE(QString::fromStdString(HolidayHint(n, hint.toStdString())), result);
}

void TestDecoration::todayColor_data()
{
    QTest::addColumn<int>("todayDay"); // of May 2024; 0 for TodayCell 0 before the first return to today
    QTest::addColumn<int>("flags");
    QTest::addColumn<uint>("color");
    const FontOptions f = Colors();
    // 1 May 2024 is in cell 3, so cell 0 is empty. The result is then simply the colour of the
    // Sunday column.
    QTest::newRow("TodayCell 0 before the first GoToNow") << 0 << 0 << uint(f.fontColor2);
    QTest::newRow("weekday") << 8 << 0 << uint(f.fontColor1);
    QTest::newRow("weekday holiday") << 8 << 0x10 << uint(f.fontColor2);
    QTest::newRow("Saturday") << 4 << 0 << uint(f.fontColor3);
    QTest::newRow("marked Saturday") << 4 << 0x01 << uint(f.fontColor3);
    QTest::newRow("Saturday holiday") << 4 << 0x10 << uint(f.fontColor2);
    // The Monday has no flag of its own; its colour comes from the Sunday that todayColor() flags
    // for each row.
    QTest::newRow("substitute Monday") << 6 << 0 << uint(f.fontColor2);
}

void TestDecoration::todayColor()
{
    QFETCH(int, todayDay);
    QFETCH(int, flags);
    QFETCH(uint, color);
    MonthSchedule schedule;
    schedule.DayFlags[5] = 0x10; // Sunday 5 May, for the substitute Monday
    if (todayDay != 0)
        schedule.DayFlags[todayDay] |= uint8_t(flags);
    MemoryProfileStore store;
    MonthPage captions;
    DisplayedDate date;
    date.ViewYear = 2024;
    date.ViewMonth = 5;
    // Called for the cell it returns: 8 May gives cell 10. These captions are then dropped, since
    // Decorate() fills its own.
    const int todayCell = todayDay == 0 ? 0 : FillMonthPage(date, uint16_t(todayDay), captions);
    const Decorated d = Decorate(2024, 5, schedule, store, todayCell);
    QCOMPARE(uint(d.todayColor), color);
    // The returned colour is the one the cell has after decoration, so blinking starts from the
    // holiday colour and not from the column colour.
    QCOMPARE(d.todayColor, d.page.cells[todayCell].color);
}

void TestDecoration::blink_data()
{
    QTest::addColumn<uint>("today");
    QTest::addColumn<uint>("current");
    QTest::addColumn<uint>("next");
    // Gray needs its own case because its complement, 0x7F7F7F, is so close that a blink could
    // hardly be seen; white is used instead.
    QTest::newRow("gray to white") << 0x808080u << 0x808080u << 0xFFFFFFu;
    QTest::newRow("white back to gray") << 0x808080u << 0xFFFFFFu << 0x808080u;
    // While today's colour is gray, any other current colour leads back to gray, so a label left
    // in a strange colour recovers on the next tick.
    QTest::newRow("gray today, other colour now: gray") << 0x808080u << 0x123456u << 0x808080u;
    QTest::newRow("green to its complement") << 0x008000u << 0x008000u << 0xFF7FFFu;
    QTest::newRow("complement back to green") << 0x008000u << 0xFF7FFFu << 0x008000u;
    // The special case depends on today's colour and not on the current one: with green as today's
    // colour, a gray label is complemented like any other.
    QTest::newRow("gray now, other today: complement") << 0x00FF00u << 0x808080u << 0x7F7F7Fu;
    // Only exactly 0x808080 gets white; one step away the complement is used.
    QTest::newRow("near-gray is complemented") << 0x808081u << 0x808081u << 0x7F7F7Eu;
    QTest::newRow("white to black") << 0xFFFFFFu << 0xFFFFFFu << 0x000000u;
    // Only the low 24 bits are a colour. Inverting 0x80000005 gives 0x7FFFFFFA, which is cut to
    // 0xFFFFFA.
    QTest::newRow("top byte dropped") << 0x00FF00u << 0x80000005u << 0xFFFFFAu;
}

void TestDecoration::blink()
{
    QFETCH(uint, today);
    QFETCH(uint, current);
    QFETCH(uint, next);
    QCOMPARE(uint(BlinkColor(today, current)), next);
}

void TestDecoration::blinkAlternates_data()
{
    QTest::addColumn<uint>("today");
    QTest::addColumn<uint>("other");
    QTest::newRow("gray") << 0x808080u << 0xFFFFFFu;
    QTest::newRow("green") << 0x008000u << 0xFF7FFFu;
    QTest::newRow("red") << 0x0000FFu << 0xFFFF00u;
}

// Tick after tick the label goes back and forth between two colours.
void TestDecoration::blinkAlternates()
{
    QFETCH(uint, today);
    QFETCH(uint, other);
    Color c = today;
    // Starting from today's colour, odd ticks must give the other colour and even ticks today's.
    // For green this works because a complement taken twice gives the first value back.
    for (int tick = 1; tick <= 6; ++tick) {
        c = BlinkColor(today, c);
        QCOMPARE(uint(c), tick % 2 ? other : today);
    }
}

// The guiless main makes a QCoreApplication, so the test runs without a display. The .moc include
// after it is needed because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDecoration)
#include "tst_decoration.moc"
