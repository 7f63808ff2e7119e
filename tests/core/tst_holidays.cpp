// SPDX-License-Identifier: MIT
// The expected days are written from the Act on National Holidays and its
// amendments, the laws of the one-off days and the published calendars; the
// equinox days after 2026 are worked by hand from the standard approximation.
#include <QtTest>

#include <string>
#include <vector>

#include "core/holidays.h"

using namespace ondrel::core;

namespace {

// Passes the length along, because a string_view need not end in a zero byte. The bytes are
// copied, so the result may outlive the view.
QByteArray Bytes(std::string_view s) { return QByteArray(s.data(), qsizetype(s.size())); }

// "YYYY-MM-DD<TAB>name" lines, as the command line prints them.
QByteArray Listing(int year)
{
    // Both ends of the range count, so the same year twice means exactly that year.
    return Bytes(HolidaysText({year, year}));
}

} // namespace

// The tables compare the results with known days, single or as whole years. The other tests need
// no table of names: they check that the lookups by day, month and years agree, and that dates out
// of range give nothing.
class TestHolidays : public QObject {
    Q_OBJECT

private slots:
    void dayByDay_data();
    void dayByDay();
    void wholeYear_data();
    void wholeYear();
    void equinox_data();
    void equinox();
    void everyYearHasBothEquinoxes();
    void monthMatchesYears();
    void noneBeforeTheAct();
    void invalidDates_data();
    void invalidDates();
    void text();
};

// Many rows come in pairs around a change of the law, the last year of the old rule and the first
// of the new one. Empty names matter as much as the others: they show that a rule does not reach
// back too far.
void TestHolidays::dayByDay_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QString>("name"); // empty: no holiday

    // The label goes through as it is, while the Japanese name is decoded from UTF-8 for the
    // QString column.
    auto row = [](const char *what, int y, int m, int d, const char *name) {
        QTest::newRow(what) << y << m << d << QString::fromUtf8(name);
    };
    // The Act's start, 20 July 1948: the days of the year before it are not its holidays.
    row("1948 Children's Day came before the Act", 1948, 5, 5, "");
    row("1948 autumn equinox, the first holiday", 1948, 9, 23, "秋分の日");
    row("1949 New Year", 1949, 1, 1, "元日");
    row("1949 Coming of Age Day", 1949, 1, 15, "成人の日");
    row("1949 Emperor's birthday, Showa", 1949, 4, 29, "天皇誕生日");
    // 1959: a law of its own.
    row("1959 Crown Prince Akihito's wedding", 1959, 4, 10,
        "皇太子明仁親王の結婚の儀の行われる日");
    // 1966 amendment: 敬老の日 and 体育の日 at once, 建国記念の日 from the
    // cabinet order of December.
    row("1966 Foundation Day not yet", 1966, 2, 11, "");
    row("1966 first Respect for the Aged Day", 1966, 9, 15, "敬老の日");
    row("1966 first Sports Day", 1966, 10, 10, "体育の日");
    row("1967 first Foundation Day", 1967, 2, 11, "建国記念の日");
    // 1973: substitutes from 12 April.
    row("1950 Sunday Coming of Age Day: no substitute", 1950, 1, 16, "");
    // 11 February 1973 was a Sunday, but the substitute rule took effect two months later.
    row("1973 Sunday 11 Feb came before the rule", 1973, 2, 12, "");
    row("1973 first substitute, for Sunday 29 Apr", 1973, 4, 30, "振替休日");
    row("1973 substitute for the Sunday equinox", 1973, 9, 24, "振替休日");
    // 1985 amendment (27 Dec): the day between two holidays, but not a Sunday
    // nor a substitute day, until 2006.
    row("1985 Saturday 4 May came before the rule", 1985, 5, 4, "");
    // 4 May lies between two holidays here, yet as a Sunday it gets no name of its own.
    row("1986 Sunday 4 May stays a Sunday", 1986, 5, 4, "");
    // 3 May 1987 was a Sunday, so Monday the 4th qualifies both as its substitute and as a day
    // between holidays; the substitute wins.
    row("1987 Monday 4 May is the substitute", 1987, 5, 4, "振替休日");
    // A Wednesday between Constitution Day and Children's Day, so nothing stands against the
    // citizens' holiday.
    row("1988 first citizens' holiday", 1988, 5, 4, "国民の休日");
    row("2003 Sunday 4 May stays a Sunday", 2003, 5, 4, "");
    row("2006 last 4 May citizens' holiday", 2006, 5, 4, "国民の休日");
    // 1989: the reign changes, 29 April renamed, the state funeral.
    row("1988 last 29 April birthday", 1988, 4, 29, "天皇誕生日");
    row("1989 state funeral of Emperor Showa", 1989, 2, 24, "昭和天皇の大喪の礼の行われる日");
    row("1989 Greenery Day", 1989, 4, 29, "みどりの日");
    row("1989 first 23 December birthday", 1989, 12, 23, "天皇誕生日");
    row("1990 enthronement ceremony", 1990, 11, 12, "即位礼正殿の儀の行われる日");
    row("1993 Crown Prince Naruhito's wedding", 1993, 6, 9,
        "皇太子徳仁親王の結婚の儀の行われる日");
    // Marine Day from 1996.
    row("1995 no Marine Day", 1995, 7, 20, "");
    // A holiday on a Saturday brings no substitute; only Sundays do.
    row("1996 first Marine Day, a Saturday", 1996, 7, 20, "海の日");
    // Happy Monday 2000: 成人の日 and 体育の日.
    row("1999 last 15 January", 1999, 1, 15, "成人の日");
    row("1999 last 10 October, a Sunday", 1999, 10, 10, "体育の日");
    row("1999 its substitute", 1999, 10, 11, "振替休日");
    row("2000 15 January no more", 2000, 1, 15, "");
    // 1 January 2000 was a Saturday, so the Mondays are the 3rd and the 10th.
    row("2000 second Monday of January", 2000, 1, 10, "成人の日");
    row("2000 10 October no more", 2000, 10, 10, "");
    // 1 October 2000 was a Sunday, so the second Monday is the 9th, a day before the old fixed
    // date.
    row("2000 second Monday of October", 2000, 10, 9, "体育の日");
    // Happy Monday 2003: 海の日 and 敬老の日.
    row("2002 last fixed Marine Day", 2002, 7, 20, "海の日");
    row("2002 Sunday 15 Sep gives the Monday", 2002, 9, 16, "振替休日");
    row("2003 20 July no more", 2003, 7, 20, "");
    // 1 July 2003 was a Tuesday; the Mondays are the 7th, the 14th and the 21st.
    row("2003 third Monday of July", 2003, 7, 21, "海の日");
    // The third Monday falls on the old fixed date, the 15th, so here both rules give the same
    // day.
    row("2003 third Monday of September", 2003, 9, 15, "敬老の日");
    // 2007: 昭和の日, みどりの日 on 4 May, the substitute past a holiday.
    row("2006 last Greenery Day in April", 2006, 4, 29, "みどりの日");
    row("2007 Showa Day", 2007, 4, 29, "昭和の日");
    row("2007 Showa Day on Sunday", 2007, 4, 30, "振替休日");
    row("2007 Greenery Day moves to 4 May", 2007, 5, 4, "みどりの日");
    // The Monday after is Children's Day, so the substitute moves on to Tuesday the 6th.
    row("2008 Sunday 4 May: substitute after Children's Day", 2008, 5, 6, "振替休日");
    // Sunday the 3rd is followed by two more holidays, and the substitute passes both to land on
    // Wednesday the 6th.
    row("2015 Sunday 3 May: substitute on 6 May", 2015, 5, 6, "振替休日");
    row("2025 Sunday 4 May: substitute on 6 May", 2025, 5, 6, "振替休日");
    // From 2007 the day between 敬老の日 and 秋分の日.
    row("2009 first September citizens' holiday", 2009, 9, 22, "国民の休日");
    row("2015 September citizens' holiday", 2015, 9, 22, "国民の休日");
    // Mountain Day from 2016.
    row("2015 no Mountain Day", 2015, 8, 11, "");
    row("2016 first Mountain Day", 2016, 8, 11, "山の日");
    // The reign of 2019.
    row("2018 last 23 December birthday, a Sunday", 2018, 12, 23, "天皇誕生日");
    row("2018 its substitute", 2018, 12, 24, "振替休日");
    row("2019 23 February came before the new birthday", 2019, 2, 23, "");
    // The accession on 1 May is a holiday itself, so it makes days between holidays on both sides:
    // 30 April after Showa Day and 2 May before Constitution Day.
    row("2019 between Showa Day and the accession", 2019, 4, 30, "国民の休日");
    row("2019 the accession", 2019, 5, 1, "天皇の即位の日");
    row("2019 between the accession and Constitution Day", 2019, 5, 2, "国民の休日");
    row("2019 enthronement ceremony", 2019, 10, 22, "即位礼正殿の儀の行われる日");
    // 2019 has no birthday at all: February came before the accession and December after the old
    // date had ended.
    row("2019 no birthday on 23 December", 2019, 12, 23, "");
    row("2020 first 23 February birthday, a Sunday", 2020, 2, 23, "天皇誕生日");
    row("2020 its substitute", 2020, 2, 24, "振替休日");
    // The Games' moves of 2020 and 2021, and 体育の日 renamed in 2020.
    row("2019 last Sports Day of the old name", 2019, 10, 14, "体育の日");
    row("2020 Sports Day moved to July", 2020, 7, 24, "スポーツの日");
    row("2020 second Monday of October is no holiday", 2020, 10, 12, "");
    row("2020 third Monday of July is no holiday", 2020, 7, 20, "");
    row("2020 11 August is no holiday", 2020, 8, 11, "");
    row("2021 third Monday of July is no holiday", 2021, 7, 19, "");
    // Mountain Day was moved to 8 August that year, a Sunday; the substitute follows the moved
    // date, not the usual 11th.
    row("2021 Mountain Day on a Sunday gives the Monday", 2021, 8, 9, "振替休日");
    row("2021 second Monday of October is no holiday", 2021, 10, 11, "");
    row("2022 back: Marine Day", 2022, 7, 18, "海の日");
    row("2022 back: Mountain Day", 2022, 8, 11, "山の日");
    row("2022 back: Sports Day in October", 2022, 10, 10, "スポーツの日");
    // Substitutes of recent years.
    row("2023 New Year on a Sunday", 2023, 1, 2, "振替休日");
    row("2024 Foundation Day on a Sunday", 2024, 2, 12, "振替休日");
    row("2024 Culture Day on a Sunday", 2024, 11, 4, "振替休日");
    // 3 May 2026 is a Sunday, and the substitute passes the 4th and the 5th.
    row("2026 Wednesday 6 May", 2026, 5, 6, "振替休日");
    row("2026 September citizens' holiday", 2026, 9, 22, "国民の休日");
    // Guards against a name given to a plain working day, here a Wednesday in June.
    row("an ordinary day", 2026, 6, 10, "");
    // Far ahead the autumn equinox meets the third Monday of September.
    row("4076 two holidays on one day", 4076, 9, 21, "敬老の日・秋分の日");
}

// Puts the same question to the lookup by day and to the month's array, so both must follow the
// same rules. The array is indexed by the day itself, not by day minus one.
void TestHolidays::dayByDay()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QString, name);
    QCOMPARE(QString::fromUtf8(Bytes(HolidayName(year, month, day))), name);
    QCOMPARE(QString::fromUtf8(Bytes(HolidaysOfMonth(year, month)[size_t(day)])), name);
}

// A full listing also catches surplus days, which the table of single days can miss. The years
// chosen are those where several rules meet.
void TestHolidays::wholeYear_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QByteArray>("listing");

    // The year begins with the Act, so New Year and the spring holidays are missing and three days
    // remain.
    QTest::newRow("1948, from 20 July")
        << 1948
        << QByteArray("1948-09-23\t秋分の日\n"
                      "1948-11-03\t文化の日\n"
                      "1948-11-23\t勤労感謝の日\n");
    // 1 and 15 January were Sundays, and each gives its Monday. 29 April already bears its new
    // name, and the birthday of the new reign closes the year.
    QTest::newRow("1989, two reigns")
        << 1989
        << QByteArray("1989-01-01\t元日\n"
                      "1989-01-02\t振替休日\n"
                      "1989-01-15\t成人の日\n"
                      "1989-01-16\t振替休日\n"
                      "1989-02-11\t建国記念の日\n"
                      "1989-02-24\t昭和天皇の大喪の礼の行われる日\n"
                      "1989-03-21\t春分の日\n"
                      "1989-04-29\tみどりの日\n"
                      "1989-05-03\t憲法記念日\n"
                      "1989-05-04\t国民の休日\n"
                      "1989-05-05\tこどもの日\n"
                      "1989-09-15\t敬老の日\n"
                      "1989-09-23\t秋分の日\n"
                      "1989-10-10\t体育の日\n"
                      "1989-11-03\t文化の日\n"
                      "1989-11-23\t勤労感謝の日\n"
                      "1989-12-23\t天皇誕生日\n");
    // 4 May is now a holiday by name and no longer a day between two others. Four holidays fall on
    // Sundays, 11 February, 29 April, 23 September and 23 December, and each is followed by a
    // substitute.
    QTest::newRow("2007, the substitute past a holiday")
        << 2007
        << QByteArray("2007-01-01\t元日\n"
                      "2007-01-08\t成人の日\n"
                      "2007-02-11\t建国記念の日\n"
                      "2007-02-12\t振替休日\n"
                      "2007-03-21\t春分の日\n"
                      "2007-04-29\t昭和の日\n"
                      "2007-04-30\t振替休日\n"
                      "2007-05-03\t憲法記念日\n"
                      "2007-05-04\tみどりの日\n"
                      "2007-05-05\tこどもの日\n"
                      "2007-07-16\t海の日\n"
                      "2007-09-17\t敬老の日\n"
                      "2007-09-23\t秋分の日\n"
                      "2007-09-24\t振替休日\n"
                      "2007-10-08\t体育の日\n"
                      "2007-11-03\t文化の日\n"
                      "2007-11-23\t勤労感謝の日\n"
                      "2007-12-23\t天皇誕生日\n"
                      "2007-12-24\t振替休日\n");
    // From 29 April to 6 May there is no gap: the two days between holidays fill the holes around
    // the accession, and the substitute for Sunday 5 May ends the row.
    QTest::newRow("2019, no Emperor's birthday")
        << 2019
        << QByteArray("2019-01-01\t元日\n"
                      "2019-01-14\t成人の日\n"
                      "2019-02-11\t建国記念の日\n"
                      "2019-03-21\t春分の日\n"
                      "2019-04-29\t昭和の日\n"
                      "2019-04-30\t国民の休日\n"
                      "2019-05-01\t天皇の即位の日\n"
                      "2019-05-02\t国民の休日\n"
                      "2019-05-03\t憲法記念日\n"
                      "2019-05-04\tみどりの日\n"
                      "2019-05-05\tこどもの日\n"
                      "2019-05-06\t振替休日\n"
                      "2019-07-15\t海の日\n"
                      "2019-08-11\t山の日\n"
                      "2019-08-12\t振替休日\n"
                      "2019-09-16\t敬老の日\n"
                      "2019-09-23\t秋分の日\n"
                      "2019-10-14\t体育の日\n"
                      "2019-10-22\t即位礼正殿の儀の行われる日\n"
                      "2019-11-03\t文化の日\n"
                      "2019-11-04\t振替休日\n"
                      "2019-11-23\t勤労感謝の日\n");
    // October has no holiday, since Sports Day stands in July next to Marine Day. In September the
    // 21st and the 22nd touch, so no day between them becomes a holiday.
    QTest::newRow("2020, the Games' moves")
        << 2020
        << QByteArray("2020-01-01\t元日\n"
                      "2020-01-13\t成人の日\n"
                      "2020-02-11\t建国記念の日\n"
                      "2020-02-23\t天皇誕生日\n"
                      "2020-02-24\t振替休日\n"
                      "2020-03-20\t春分の日\n"
                      "2020-04-29\t昭和の日\n"
                      "2020-05-03\t憲法記念日\n"
                      "2020-05-04\tみどりの日\n"
                      "2020-05-05\tこどもの日\n"
                      "2020-05-06\t振替休日\n"
                      "2020-07-23\t海の日\n"
                      "2020-07-24\tスポーツの日\n"
                      "2020-08-10\t山の日\n"
                      "2020-09-21\t敬老の日\n"
                      "2020-09-22\t秋分の日\n"
                      "2020-11-03\t文化の日\n"
                      "2020-11-23\t勤労感謝の日\n");
    // The same three holidays move again, to other dates. Only Mountain Day, on Sunday 8 August,
    // brings a substitute.
    QTest::newRow("2021, moved again")
        << 2021
        << QByteArray("2021-01-01\t元日\n"
                      "2021-01-11\t成人の日\n"
                      "2021-02-11\t建国記念の日\n"
                      "2021-02-23\t天皇誕生日\n"
                      "2021-03-20\t春分の日\n"
                      "2021-04-29\t昭和の日\n"
                      "2021-05-03\t憲法記念日\n"
                      "2021-05-04\tみどりの日\n"
                      "2021-05-05\tこどもの日\n"
                      "2021-07-22\t海の日\n"
                      "2021-07-23\tスポーツの日\n"
                      "2021-08-08\t山の日\n"
                      "2021-08-09\t振替休日\n"
                      "2021-09-20\t敬老の日\n"
                      "2021-09-23\t秋分の日\n"
                      "2021-11-03\t文化の日\n"
                      "2021-11-23\t勤労感謝の日\n");
    // A year without special laws that still shows both derived kinds: a substitute on 6 May and a
    // citizens' holiday on 22 September.
    QTest::newRow("2026")
        << 2026
        << QByteArray("2026-01-01\t元日\n"
                      "2026-01-12\t成人の日\n"
                      "2026-02-11\t建国記念の日\n"
                      "2026-02-23\t天皇誕生日\n"
                      "2026-03-20\t春分の日\n"
                      "2026-04-29\t昭和の日\n"
                      "2026-05-03\t憲法記念日\n"
                      "2026-05-04\tみどりの日\n"
                      "2026-05-05\tこどもの日\n"
                      "2026-05-06\t振替休日\n"
                      "2026-07-20\t海の日\n"
                      "2026-08-11\t山の日\n"
                      "2026-09-21\t敬老の日\n"
                      "2026-09-22\t国民の休日\n"
                      "2026-09-23\t秋分の日\n"
                      "2026-10-12\tスポーツの日\n"
                      "2026-11-03\t文化の日\n"
                      "2026-11-23\t勤労感謝の日\n");
}

void TestHolidays::wholeYear()
{
    QFETCH(int, year);
    QFETCH(QByteArray, listing);
    // Compared byte by byte, so the order, the tabs, the leading zeros and the last line's newline
    // count as well as the names.
    QCOMPARE(Listing(year), listing);
}

// The equinox comes about a quarter of a day later each year and falls back by a day with each
// leap year. The rows therefore sit where the date changes or where a leap day is left out.
void TestHolidays::equinox_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("spring"); // day of March
    QTest::addColumn<int>("autumn"); // day of September

    // Days the calendars of those years gave.
    QTest::newRow("1949") << 1949 << 21 << 23;
    // A leap year, in which the spring date has just fallen back from the 21st to the 20th.
    QTest::newRow("1960 first 20 March") << 1960 << 20 << 23;
    QTest::newRow("1979 last 24 September") << 1979 << 21 << 24;
    QTest::newRow("1980") << 1980 << 20 << 23;
    QTest::newRow("2000") << 2000 << 20 << 23;
    QTest::newRow("2012 first 22 September since 1896") << 2012 << 20 << 22;
    QTest::newRow("2019") << 2019 << 21 << 23;
    QTest::newRow("2020") << 2020 << 20 << 22;
    QTest::newRow("2023") << 2023 << 21 << 23;
    QTest::newRow("2025") << 2025 << 20 << 23;
    // Predictions, worked by hand from the approximation.
    QTest::newRow("2050") << 2050 << 20 << 23;
    // The leap years since 2000 fall back slightly more than the years between them advance, so
    // late in the century the date reaches its earliest.
    QTest::newRow("2092 spring on 19 March") << 2092 << 19 << 22;
    QTest::newRow("2099") << 2099 << 20 << 23;
    // 2100 is divisible by 100 but not by 400. A calculation that took every fourth year as a leap
    // year would from then on count one day too many and place the equinox too early.
    QTest::newRow("2100 no leap day") << 2100 << 20 << 23;
    QTest::newRow("2150") << 2150 << 21 << 23;
    // By 2200 two leap days have been left out since 2000, so a mistake in counting them would
    // have added up to two days.
    QTest::newRow("2200 another century without a leap day") << 2200 << 21 << 23;
}

// Checks the name on the expected day in the month's array. That no second equinox appears
// elsewhere in a year is left to the next test.
void TestHolidays::equinox()
{
    QFETCH(int, year);
    QFETCH(int, spring);
    QFETCH(int, autumn);
    const MonthHolidays march = HolidaysOfMonth(year, 3);
    const MonthHolidays september = HolidaysOfMonth(year, 9);
    QCOMPARE(QString::fromUtf8(Bytes(march[size_t(spring)])), QString::fromUtf8("春分の日"));
    QCOMPARE(QString::fromUtf8(Bytes(september[size_t(autumn)])), QString::fromUtf8("秋分の日"));
}

// Every year to 9999 has one day of each, on a plausible day: the arithmetic
// neither overflows nor drifts out of the month.
void TestHolidays::everyYearHasBothEquinoxes()
{
    // One counter per year, indexed by the year itself; 10000 entries make 9999 a valid index and
    // leave 0 unused.
    std::vector<int> springs(10000), autumns(10000);
    for (const Holiday &h : HolidaysOfYears(1, 9999)) {
        if (h.name == "春分の日") {
            QCOMPARE(h.month, 3);
            // The bounds go lower than the 19 March of 2092. The average calendar year, 365.2425
            // days, is slightly longer than the solar one, so over thousands of years the equinox
            // creeps towards earlier dates.
            QVERIFY2(h.day >= 17 && h.day <= 22, qPrintable(QString::number(h.year)));
            ++springs[size_t(h.year)];
        } else if (h.name == "秋分の日" || h.name == "敬老の日・秋分の日") {
            // When the equinox meets the third Monday of September, as in 4076, one entry carries
            // both names. Without the second comparison such a year would count as having no
            // autumn equinox.
            QCOMPARE(h.month, 9);
            QVERIFY2(h.day >= 19 && h.day <= 24, qPrintable(QString::number(h.year)));
            ++autumns[size_t(h.year)];
        }
    }
    for (int year = 1948; year <= 9999; ++year) {
        // In 1948 the spring equinox came before the Act and the autumn one after it, so the
        // counts are 0 and 1; later years have one of each.
        QCOMPARE(springs[size_t(year)], year == 1948 ? 0 : 1);
        QVERIFY2(autumns[size_t(year)] == 1, qPrintable(QString::number(year)));
    }
}

// The month view, the day view and the year list agree, leap years included,
// and the years' list is strictly ascending.
void TestHolidays::monthMatchesYears()
{
    // Walks the months day by day and the years' list in step, with next pointing at the first
    // entry not yet met. Each named day must be exactly that entry, so a missing, extra or
    // misplaced day on either side stops the test.
    const std::vector<Holiday> all = HolidaysOfYears(1948, 2100);
    std::size_t next = 0;
    for (int year = 1948; year <= 2100; ++year)
        for (int month = 1; month <= 12; ++month) {
            const MonthHolidays names = HolidaysOfMonth(year, month);
            // Days index the array directly, so place 0 belongs to no day and must stay empty.
            QVERIFY(names[0].empty());
            // Runs to 31 in every month. Days that do not exist are empty and skipped; a name on
            // one of them would not match the next entry of the list.
            for (int day = 1; day <= 31; ++day) {
                if (names[size_t(day)].empty())
                    continue;
                // Must come before the access below: it leaves the function when the months name
                // more days than the list holds.
                QVERIFY(next < all.size());
                const Holiday &h = all[next++];
                // Comparing the date as one list checks year, month and day together.
                QCOMPARE(QList<int>({h.year, h.month, h.day}), QList<int>({year, month, day}));
                QCOMPARE(h.name, names[size_t(day)]);
                QCOMPARE(HolidayName(year, month, day), h.name);
            }
        }
    // Nothing may be left over, or the list would hold days that the months do not show.
    QCOMPARE(next, all.size());
    QVERIFY(HolidaysOfMonth(2024, 2)[30].empty()); // past the month's end
}

void TestHolidays::noneBeforeTheAct()
{
    QVERIFY(HolidaysOfYears(1, 1947).empty());
    QVERIFY(HolidaysText({1, 1947}).empty());
    QVERIFY(HolidayName(1947, 1, 1).empty());
    // The day before the Act took effect on 20 July.
    QVERIFY(HolidayName(1948, 7, 19).empty());
    // July is checked to its end, including the days after the start, because in 1948 no holiday
    // fell on them.
    for (int month = 1; month <= 7; ++month)
        for (std::string_view name : HolidaysOfMonth(1948, month))
            QVERIFY(name.empty());
    QVERIFY(HolidaysOfYears(2030, 2020).empty()); // reversed
}

// The rows lie just outside the valid ranges, years 1 to 9999 and months 1 to 12, or name a day
// that its month does not have.
void TestHolidays::invalidDates_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("year 0") << 0 << 1 << 1;
    QTest::newRow("year 10000") << 10000 << 1 << 1;
    QTest::newRow("month 0") << 2026 << 0 << 1;
    QTest::newRow("month 13") << 2026 << 13 << 1;
    QTest::newRow("day 0") << 2026 << 1 << 0;
    QTest::newRow("30 February") << 2026 << 2 << 30;
    // 2023 has 28 days in February; the month's length must be taken from the year.
    QTest::newRow("29 February of a common year") << 2023 << 2 << 29;
    // All three values are negative, so they must be turned away before one of them serves as an
    // index.
    QTest::newRow("negative") << -5 << -5 << -5;
}

void TestHolidays::invalidDates()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QVERIFY(HolidayName(year, month, day).empty());
    // The month lookup returns an array even for an impossible month. The condition limits the
    // check to rows with a bad year or month: in the "day 0" row January 2026 is valid and rightly
    // has holidays.
    for (std::string_view name : HolidaysOfMonth(year, month))
        if (month < 1 || month > 12 || year < 1 || year > 9999)
            QVERIFY(name.empty());
}

void TestHolidays::text()
{
    // Ascending over a year boundary, one line each, "\n" only.
    const QByteArray text = Bytes(HolidaysText({2025, 2026}));
    // The range starts with the first holiday of 2025; no heading comes before it.
    QVERIFY(text.startsWith("2025-01-01\t元日\n2025-01-13\t成人の日\n"));
    // 23 November 2025 is a Sunday, so its substitute is the year's last line, and 2026 follows
    // without a blank line.
    QVERIFY(text.contains("2025-11-24\t振替休日\n2026-01-01\t元日\n"));
    QVERIFY(text.endsWith("2026-11-23\t勤労感謝の日\n"));
    QVERIFY(!text.contains('\r'));
    // 2025 has 19 holidays and 2026 has 18, each ended by one newline.
    QCOMPARE(text.count('\n'), 19 + 18);
    // A range of years is the single years joined, so nothing is lost or added at the turn of the
    // year.
    QCOMPARE(text, Listing(2025) + Listing(2026));
    // Four-digit years to the end of the calendar.
    QVERIFY(Bytes(HolidaysText({9999, 9999})).startsWith("9999-01-01\t元日\n"));
}

// Runs with a core application object, so the tests need no display.
QTEST_GUILESS_MAIN(TestHolidays)
#include "tst_holidays.moc"
