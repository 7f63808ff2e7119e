// SPDX-License-Identifier: MIT
// The national holidays on the main window's page and their toggle: on from
// a fresh profile, written only once flipped, and off the page exactly as the
// user's own flags make it.

#include <QAction>
#include <QMenu>
#include <QtTest>

#include "core/calendar.h"
#include "formfixture.h"
#include "mainwin/dayface.h"
#include "mainwin/windowmenus.h"
#include "menuitem.h"

using namespace ondrel;
using ondrel::test::FormFixture;
using ondrel::test::MenuItem;
using ondrel::test::StartedProfile;

namespace {

const QString kSubstitute = QStringLiteral("振替休日");

// What a cell shows, to compare two pages whole.
struct CellLook {
    QString caption, hint;
    core::Color color = 0;
    TBrushStyle mark = bsClear;
    bool operator==(const CellLook &) const = default;
};

QList<CellLook> Page(const TCalendarForm &form)
{
    QList<CellLook> out;
    for (int n = 0; n < core::kCellCount; ++n) {
        const TDayFace *f = form.dayFace();
        out.push_back({f->caption(n), f->hint(n), form.labelColor(n), f->markStyle(n)});
    }
    return out;
}

// The page as the user's own entries alone make it: the column colour, the
// holiday flag and the Monday after a flagged Sunday raise it to fontColor2,
// the comment is the hint, or "振替休日" on such a Monday without one.
QList<CellLook> UserPage(const TCalendarForm &form, const core::MonthSchedule &schedule,
                         const core::MonthSchedule &previous)
{
    const core::FontOptions &font = const_cast<TCalendarForm &>(form).fontOptions();
    const int year = form.Date.ViewYear, month = form.Date.ViewMonth;
    QList<CellLook> out;
    for (int n = 0; n < core::kCellCount; ++n) {
        CellLook c;
        c.caption = form.dayFace()->caption(n);
        const int col = n % 7;
        c.color = col == 0 ? font.fontColor2 : col == 6 ? font.fontColor3 : font.fontColor1;
        const int d = c.caption.toInt();
        if (d != 0) {
            const uint8_t flags = schedule.DayFlags[d];
            c.hint = QString::fromStdString(schedule.DayComments[d]);
            c.mark = (flags & 0x0F) ? bsDiagCross : bsClear;
            if (flags & 0xF0)
                c.color = font.fontColor2;
            bool sundayFlagged = false;
            if (core::DayOfWeek(year, month, d) == 2)
                sundayFlagged = d > 1 ? (schedule.DayFlags[d - 1] & 0xF0) != 0
                                      : (previous.DayFlags[core::DaysInMonth(uint16_t(month == 1 ? year - 1 : year),
                                                                             uint16_t(month == 1 ? 12 : month - 1))]
                                         & 0xF0) != 0;
            if (sundayFlagged) {
                c.color = font.fontColor2;
                if (c.hint.isEmpty())
                    c.hint = kSubstitute;
            }
        }
        out.push_back(c);
    }
    return out;
}

} // namespace

class TestNationalHolidays : public QObject {
    Q_OBJECT
private slots:
    void freshProfileShowsThem();
    void toggleWritesAndRedecorates();
    void offIsTheUserPage_data();
    void offIsTheUserPage();
    void pagingFollowsTheYear();
};

// May 2026 on a first start: 3, 4, 5 and 6 May in the holiday colour, each
// with its name as hint; the toggle checked in both menus; nothing written.
void TestNationalHolidays::freshProfileShowsThem()
{
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, true));
    TCalendarForm &form = f.create();
    QCOMPARE(form.NationalHolidayOn, 1);
    QVERIFY(MenuItem(form.menus()->mainMenu(), CmdNationalHoliday)->isChecked());
    QVERIFY(MenuItem(form.menus()->appMenu(), CmdNationalHoliday)->isChecked());
    QCOMPARE(f.store.writes(), 0);
    const core::Color holiday = form.fontOptions().fontColor2;
    const QStringList names = {"憲法記念日", "みどりの日", "こどもの日", "振替休日"};
    for (int d = 3; d <= 6; ++d) {
        QCOMPARE(form.labelColor(f.cellOf(d)), holiday);
        QCOMPARE(f.day(f.cellOf(d)).toolTip(), names[d - 3]);
    }
    QCOMPARE(form.labelColor(f.cellOf(7)), form.fontOptions().fontColor1);
    QVERIFY(f.day(f.cellOf(7)).toolTip().isEmpty());
}

// Each flip writes at once, checks both menus and redecorates the page; the
// day's comment keeps its place under the name.
void TestNationalHolidays::toggleWritesAndRedecorates()
{
    FormFixture f({2026, 5, 15, 9, 0, 0},
                  StartedProfile({}, {}, true) + "[Month5]\r\n5=00 picnic\r\n");
    TCalendarForm &form = f.create();
    const int wednesday = f.cellOf(6), tuesday = f.cellOf(5);
    QCOMPARE(f.day(tuesday).toolTip(), QStringLiteral("こどもの日\npicnic"));
    for (const bool on : {false, true, false}) {
        MenuItem(form.menus()->appMenu(), CmdNationalHoliday)->trigger();
        QCOMPARE(form.NationalHolidayOn, on ? 1 : 0);
        QCOMPARE(f.store.getString(core::key::kOptSection, core::key::kNationalHoliday, "<none>"),
                 std::string(on ? "1" : "0"));
        QCOMPARE(MenuItem(form.menus()->mainMenu(), CmdNationalHoliday)->isChecked(), on);
        QCOMPARE(MenuItem(form.menus()->appMenu(), CmdNationalHoliday)->isChecked(), on);
        QCOMPARE(form.labelColor(wednesday),
                 on ? form.fontOptions().fontColor2 : form.fontOptions().fontColor1);
        QCOMPARE(f.day(wednesday).toolTip(), on ? kSubstitute : QString());
        QCOMPARE(f.day(tuesday).toolTip(), on ? QStringLiteral("こどもの日\npicnic") : QStringLiteral("picnic"));
    }
}

void TestNationalHolidays::offIsTheUserPage_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("entries");
    QTest::newRow("May 2026, nothing stored") << QDate(2026, 5, 15) << QString();
    QTest::newRow("May 2024, user's Sunday holiday and marks")
        << QDate(2024, 5, 15) << "[Month5]\r\n5=11 kodomo\r\n6=01 x\r\n12=10 y\r\n";
    QTest::newRow("January 2024, Sunday 31 December flagged")
        << QDate(2024, 1, 10) << "[Month12]\r\n31=10 z\r\n[Month1]\r\n8=00 seijin\r\n";
    QTest::newRow("September 2025, equinox week") << QDate(2025, 9, 1) << "[Month9]\r\n21=10 x\r\n";
    QTest::newRow("November 2024, Saturday holiday") << QDate(2024, 11, 1) << "[Month11]\r\n23=01 x\r\n";
}

// Off, from the file or by the toggle: the page is exactly what the user's
// flags make, the same whichever way it was switched off, and on it differs.
void TestNationalHolidays::offIsTheUserPage()
{
    QFETCH(QDate, today);
    QFETCH(QString, entries);
    const core::LocalDateTime now{today.year(), today.month(), today.day(), 9, 0, 0};
    FormFixture off(now, StartedProfile() + entries.toStdString());
    TCalendarForm &offForm = off.create();
    QCOMPARE(offForm.NationalHolidayOn, 0);
    core::MonthSchedule previous;
    core::LoadMonthSchedule(off.store, uint16_t(today.month() == 1 ? 12 : today.month() - 1), previous);
    const QList<CellLook> expected = UserPage(offForm, offForm.schedule(), previous);
    QCOMPARE(Page(offForm), expected);

    FormFixture on(now, StartedProfile({}, {}, true) + entries.toStdString());
    TCalendarForm &onForm = on.create();
    QVERIFY(Page(onForm) != expected); // every one of these months has a national holiday
    onForm.AppMessageHook(CmdNationalHoliday);
    QCOMPARE(Page(onForm), expected);
}

// The holidays follow the page's year, not today's: 6 May is a holiday in
// 2026 but not in 2027; the year before the law has none.
void TestNationalHolidays::pagingFollowsTheYear()
{
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, true));
    TCalendarForm &form = f.create();
    form.datebtn4Click(); // 次年: May 2027
    QCOMPARE(int(form.Date.ViewYear), 2027);
    QCOMPARE(form.labelColor(f.cellOf(6)), form.fontOptions().fontColor1);
    QCOMPARE(f.day(f.cellOf(3)).toolTip(), QStringLiteral("憲法記念日"));
    form.Date.ViewYear = 1948;
    form.datebtn1Click(); // 前月 from May 1948: April 1948
    QCOMPARE(int(form.Date.ViewMonth), 4);
    QCOMPARE(f.day(f.cellOf(29)).toolTip(), QString());
}

QTEST_MAIN(TestNationalHolidays)
#include "tst_nationalholidays.moc"
