// SPDX-License-Identifier: MIT
// The expected days come from the published calendars (the leap months, the
// new years, the start of the Gregorian calendar) and from the era laws; the
// days around the new moons closest to midnight in Japan were found with
// core/gen/koyomicheck.py and are listed with their margins.
#include <QtTest>

#include <string>

#include "core/koyomi.h"

using namespace ondrel::core;

namespace {

// KoyomiText ends each line with a newline, which is cut off here to compare a single line. The
// day must lie in the table: outside it the text is empty and chopped(1) has nothing to cut.
QString Line(int y, int m, int d)
{
    return QString::fromStdString(KoyomiText({y, m, d}, {y, m, d})).chopped(1);
}

long long Days(int y, int m, int d)
{
    // Negative before 1970; the epoch cancels out when two results are subtracted, as in texts().
    return QDate(1970, 1, 1).daysTo(QDate(y, m, d));
}

} // namespace

// Qt Test calls the private slots in turn; a slot with a _data partner runs once for each row the
// partner adds, and the names in QFETCH must match its columns.
class TestKoyomi : public QObject {
    Q_OBJECT

private slots:
    void days_data();
    void days();
    void everyDayFollowsTheRules();
    void eras_data();
    void eras();
    void texts();
    void outsideTheTable_data();
    void outsideTheTable();
};

void TestKoyomi::days_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("line"); // as --koyomi prints it, without the date

    // The line has five fields between tabs: old year, month, day, 六曜 and note. The closing tab
    // stays when there is no note.
    auto row = [](const char *what, int y, int m, int d, const char *line) {
        QTest::newRow(what) << QDate(y, m, d) << QString::fromUtf8(line);
    };
    // 六曜 follows (month + day) % 6, so 12 + 3 = 15 leaves 3, 友引, and the first day of a year
    // leaves 2, 先勝.
    row("1873-01-01 is Meiji 5, 12th month, 3rd day", 1873, 1, 1, "1872\t12\t3\t友引\t");
    row("new year 2024", 2024, 2, 10, "2024\t1\t1\t先勝\t");
    row("new year 2025", 2025, 1, 29, "2025\t1\t1\t先勝\t");
    row("new year 2026", 2026, 2, 17, "2026\t1\t1\t先勝\t");
    // The old year turns only at its own new year, so this day in February 2026 still counts as
    // 2025.
    row("eve of new year 2026", 2026, 2, 16, "2025\t12\t29\t仏滅\t");

    // A leap month repeats the number of the month before it, and 六曜 uses that number: leap 3, day
    // 1 gives 4, 先負.
    row("leap 3 2012", 2012, 4, 21, "2012\t閏3\t1\t先負\t");
    row("leap 9 2014", 2014, 10, 24, "2014\t閏9\t1\t先負\t");
    row("leap 5 2017", 2017, 6, 24, "2017\t閏5\t1\t大安\t");
    row("leap 4 2020", 2020, 5, 23, "2020\t閏4\t1\t仏滅\t");
    row("leap 2 2023 first day", 2023, 3, 22, "2023\t閏2\t1\t友引\t");
    row("leap 2 2023 last day", 2023, 4, 19, "2023\t閏2\t29\t赤口\t");
    row("after leap 2 2023", 2023, 4, 20, "2023\t3\t1\t先負\t穀雨");
    row("leap 6 2025 first day", 2025, 7, 25, "2025\t閏6\t1\t赤口\t");
    row("leap 6 2025 last day", 2025, 8, 22, "2025\t閏6\t29\t仏滅\t");
    row("after leap 6 2025", 2025, 8, 23, "2025\t7\t1\t先勝\t処暑");

    // 2033: 秋分 opens the 9th month and the months run on; the leap month
    // is the first without a principal term after 冬至.
    row("2033 8th month", 2033, 8, 25, "2033\t8\t1\t友引\t");
    row("2033 9th month holds 秋分", 2033, 9, 23, "2033\t9\t1\t先負\t秋分");
    row("2033 10th month", 2033, 10, 23, "2033\t10\t1\t仏滅\t霜降");
    row("2033 11th month", 2033, 11, 22, "2033\t11\t1\t大安\t小雪");
    row("2033 leap 11 first day", 2033, 12, 22, "2033\t閏11\t1\t大安\t");
    row("2033 leap 11 last day", 2034, 1, 19, "2033\t閏11\t29\t先負\t");
    row("2034 12th month", 2034, 1, 20, "2033\t12\t1\t赤口\t大寒");

    // New moons near midnight in Japan (margin of the instant to midnight).
    row("2097-01-13 23:59:48 JST (-12 s) opens the month", 2097, 1, 13, "2096\t12\t1\t赤口\t");
    // The neighbouring day pins the other side of midnight, so a month start that is off by one
    // day fails in both rows.
    row("2097-01-14 is its second day", 2097, 1, 14, "2096\t12\t2\t先勝\t");
    row("1908-09-25 23:59:07 JST (-53 s)", 1908, 9, 25, "1908\t9\t1\t先負\t");
    row("1908-09-24 closes the month before", 1908, 9, 24, "1908\t8\t29\t赤口\t");
    row("2074-08-22 23:59:06 JST (-54 s)", 2074, 8, 22, "2074\t7\t1\t先勝\t");
    row("2074-08-23 is its second day", 2074, 8, 23, "2074\t7\t2\t友引\t処暑");
    row("2005-12-02 00:00:55 JST (+55 s)", 2005, 12, 2, "2005\t11\t1\t大安\t");
    row("2005-12-01 closes the month before", 2005, 12, 1, "2005\t10\t30\t先負\t");
    row("2051-11-03 23:58:56 JST (-64 s)", 2051, 11, 3, "2051\t10\t1\t仏滅\t");
    row("2051-11-04 is its second day", 2051, 11, 4, "2051\t10\t2\t大安\t");

    // 節分 is the day before 立春, and 彼岸入り comes three days before the equinox: 18 March for 21
    // March, 20 September for 23 September.
    row("節分 2027", 2027, 2, 3, "2026\t12\t27\t友引\t節分");
    row("立春 2027", 2027, 2, 4, "2026\t12\t28\t先負\t立春");
    row("spring 彼岸入り 2027", 2027, 3, 18, "2027\t2\t11\t赤口\t彼岸入り");
    row("春分 2027", 2027, 3, 21, "2027\t2\t14\t先負\t春分");
    row("autumn 彼岸入り 2027", 2027, 9, 20, "2027\t8\t20\t先負\t彼岸入り");
    row("秋分 2027", 2027, 9, 23, "2027\t8\t23\t赤口\t秋分");
    row("冬至 2027", 2027, 12, 22, "2027\t11\t25\t大安\t冬至");
    // This day opens a month, so the month starts must reach right up to the end of the table.
    row("last day of the table", 2100, 12, 31, "2100\t12\t1\t赤口\t");
}

void TestKoyomi::days()
{
    QFETCH(QDate, date);
    QFETCH(QString, line);
    QCOMPARE(Line(date.year(), date.month(), date.day()), date.toString(Qt::ISODate) + '\t' + line);
}

// The rules checked for every day of the table: months of 29 or 30 days
// numbered in order, a leap month only where the year has 13 and only in a
// month without a principal term, 冬至 always in the 11th month, each term
// once a year, 節分 and 彼岸入り where they belong, 六曜 from month and day.
void TestKoyomi::everyDayFollowsTheRules()
{
    // This is the 3rd day of an old month, so the first month, year and round of terms are seen
    // only in part and their totals are not checked.
    const QDate first(1873, 1, 1);
    const QDate last(2100, 12, 31);
    std::optional<KoyomiDay> prev;
    int monthLength = -1; // unknown until a month starts
    bool monthHasChuki = false;
    int monthsInYear = 0;
    int leapsInYear = 0;
    int termsInYear = 0;
    int lastTerm = -1;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const auto k = KoyomiOf(d.year(), d.month(), d.day());
        // A failure leaves the function here, so k is set wherever it is read below.
        QVERIFY2(k, qPrintable(d.toString(Qt::ISODate)));
        const QByteArray at = d.toString(Qt::ISODate).toLatin1();
        QCOMPARE(k->rokuyo, (k->old.month + k->old.day) % 6);
        // Past the last day both look-aheads are empty, which is why they are tested before use.
        const auto next = KoyomiOf(d.addDays(1).year(), d.addDays(1).month(), d.addDays(1).day());
        const auto in3 = KoyomiOf(d.addDays(3).year(), d.addDays(3).month(), d.addDays(3).day());
        // Terms are numbered from 春分 = 0, so 21 is 立春, and 0 and 12 are the equinoxes. The name of
        // a term on its own day is not checked here; days() has samples of it.
        if (next && next->sekki == 21)
            QVERIFY2(k->note == std::string_view("節分"), at);
        else if (in3 && (in3->sekki == 0 || in3->sekki == 12))
            QVERIFY2(k->note == std::string_view("彼岸入り"), at);
        else if (k->sekki < 0)
            QVERIFY2(k->note.empty(), at);

        if (prev && k->old.day != 1) {
            QVERIFY2(k->old.day == prev->old.day + 1 && k->old.month == prev->old.month
                         && k->old.leap == prev->old.leap && k->old.year == prev->old.year,
                     at);
        } else if (prev) {
            // The counters still describe the month that ended with prev, so they are checked here
            // before they are reset.
            QVERIFY2(monthLength < 0 || monthLength == 29 || monthLength == 30, at);
            // Tested one way only: an ordinary month may lack a principal term too, as happens in
            // 2033, without becoming a leap month.
            if (prev->old.leap)
                QVERIFY2(!monthHasChuki, at);
            if (k->old.leap) {
                QVERIFY2(k->old.month == prev->old.month && !prev->old.leap, at);
                ++leapsInYear;
            } else {
                // After the 12th month 12 % 12 + 1 gives 1. After leap 6 prev still has month 6,
                // so 7 is expected.
                QVERIFY2(k->old.month == prev->old.month % 12 + 1, at);
            }
            // The totals of the ended year are cleared before the new month is counted, so month 1
            // becomes the first of its own year.
            if (k->old.month == 1 && !k->old.leap) {
                QVERIFY2(k->old.year == prev->old.year + 1, at);
                if (d.year() > 1873)
                    QVERIFY2((monthsInYear == 12 && leapsInYear == 0) || (monthsInYear == 13 && leapsInYear == 1), at);
                monthsInYear = 0;
                leapsInYear = 0;
            }
            ++monthsInYear;
            monthLength = 0;
            monthHasChuki = false;
        }
        if (k->sekki >= 0) {
            if (lastTerm >= 0)
                QVERIFY2(k->sekki == (lastTerm + 1) % 24, at);
            lastTerm = k->sekki;
            ++termsInYear;
            // The count runs from one 冬至 to the next and includes the closing one, hence 24. The
            // stretch that ends in 1873 began on 1 January and is short.
            if (k->sekki == 18) { // 冬至
                QVERIFY2(k->old.month == 11 && !k->old.leap, at);
                if (d.year() > 1873)
                    QVERIFY2(termsInYear == 24, at);
                termsInYear = 0;
            }
            // Even numbers are the principal terms. This comes after the reset above, so a term on
            // a first day, such as 秋分 on 2033-09-23, counts for the month it opens.
            if (k->sekki % 2 == 0)
                monthHasChuki = true;
        }
        // The length stays at -1 until a first day is seen, and that day then counts as 1.
        if (monthLength >= 0 || k->old.day == 1)
            monthLength = std::max(monthLength, 0) + 1;
        prev = k;
    }
}

void TestKoyomi::eras_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("caption");

    auto row = [](int y, int m, int d, const char *caption) {
        QTest::newRow(caption) << QDate(y, m, d) << QString::fromUtf8(caption);
    };
    // Before 1873 the caption has the plain year. The first year of an era is 元年 and later ones
    // count on from it: 1989 - 1925 = 64.
    row(1872, 12, 31, "1872年12月31日");
    row(1873, 1, 1, "明治6年01月01日");
    row(1912, 7, 29, "明治45年07月29日");
    row(1912, 7, 30, "大正元年07月30日");
    row(1926, 12, 24, "大正15年12月24日");
    row(1926, 12, 25, "昭和元年12月25日");
    row(1989, 1, 7, "昭和64年01月07日");
    row(1989, 1, 8, "平成元年01月08日");
    row(2019, 4, 30, "平成31年04月30日");
    row(2019, 5, 1, "令和元年05月01日");
    row(2027, 1, 3, "令和9年01月03日");
    // Captions reach beyond the end of the table in 2100: 2200 - 2018 = 182.
    row(2200, 1, 1, "令和182年01月01日");
}

void TestKoyomi::eras()
{
    QFETCH(QDate, date);
    QFETCH(QString, caption);
    QCOMPARE(QString::fromStdString(EraDateCaption(date.year(), date.month(), date.day())), caption);
}

void TestKoyomi::texts()
{
    QCOMPARE(QString::fromStdString(OldDateText({2025, 6, true, 3})), QString::fromUtf8("旧暦 閏6月3日"));
    QCOMPARE(QString::fromStdString(OldDateText({2025, 12, false, 30})), QString::fromUtf8("旧暦 12月30日"));
    // A range is ascending and one line a day.
    const std::string text = KoyomiText({2024, 12, 30}, {2025, 1, 2});
    // The Gregorian year changes inside this range while the old year stays 2024.
    QCOMPARE(QString::fromStdString(text),
             QString::fromUtf8("2024-12-30\t2024\t11\t30\t仏滅\t\n"
                               "2024-12-31\t2024\t12\t1\t赤口\t\n"
                               "2025-01-01\t2024\t12\t2\t先勝\t\n"
                               "2025-01-02\t2024\t12\t3\t友引\t\n"));
    const std::string all = KoyomiText(kKoyomiFirst, kKoyomiLast);
    // Both end days count, hence the + 1, which makes 83275 lines.
    QCOMPARE(std::count(all.begin(), all.end(), '\n'), Days(2100, 12, 31) - Days(1873, 1, 1) + 1);
}

void TestKoyomi::outsideTheTable_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::newRow("day before the first") << 1872 << 12 << 31;
    QTest::newRow("day after the last") << 2101 << 1 << 1;
    // A day that does not exist must be refused, not carried over into 1 March.
    QTest::newRow("no such day") << 2023 << 2 << 29;
    QTest::newRow("no such month") << 2023 << 13 << 1;
}

void TestKoyomi::outsideTheTable()
{
    QFETCH(int, y);
    QFETCH(int, m);
    QFETCH(int, d);
    QVERIFY(!KoyomiOf(y, m, d));
    QVERIFY(!KoyomiCovers(y, m, d));
    // One bad end empties the whole text; the range is not cut down to the part inside the table.
    QVERIFY(KoyomiText({y, m, d}, {2000, 1, 1}).empty());
    QVERIFY(KoyomiText({2000, 1, 1}, {y, m, d}).empty());
    // Both days are valid here; the descending order alone gives an empty text.
    QVERIFY(KoyomiText({2000, 1, 2}, {2000, 1, 1}).empty());
}

QTEST_GUILESS_MAIN(TestKoyomi)
#include "tst_koyomi.moc"
