// SPDX-License-Identifier: MIT
// The traditional calendar's four toggles on the main window's page: off and
// unwritten from the start, each written once flipped, and what each shows:
// the notes in a band under the numbers, the hints, the era-year date, the
// week from Monday with every colour and rule still keyed on the weekday.

#include <QAccessible>
#include <QtTest>

#include "core/calendar.h"
#include "core/clock.h"
#include "dialogs/daymessage.h"
#include "formfixture.h"
#include "mainwin/dayface.h"
#include "mainwin/windowmenus.h"
#include "menuitem.h"

using namespace ondrel;
using ondrel::test::FormFixture;
using ondrel::test::MenuItem;
using ondrel::test::StartedProfile;

namespace {

QString U(const char *s) { return QString::fromUtf8(s); }

QStringList Headers(const TCalendarForm &form)
{
    QStringList out;
    for (int i = 0; i < 7; ++i)
        out << form.findChild<QLabel *>(QStringLiteral("weekp%1").arg(i))->text();
    return out;
}

void Flip(TCalendarForm &form, unsigned id) { MenuItem(form.menus()->mainMenu(), id)->trigger(); }

} // namespace

class TestKoyomiPage : public QObject {
    Q_OBJECT

private slots:
    void offFromTheStart();
    void togglesAreWrittenOnceFlipped_data();
    void togglesAreWrittenOnceFlipped();
    void notesAndHints();
    void eraYearCaption();
    void mondayFirst();
    void storedTogglesApplyAtStart();
    void dayMessage();
};

// A 2027 page (3 January, a Sunday) with nothing stored is the page without
// any of this: no band, no notes, Sunday first, the Western year.
void TestKoyomiPage::offFromTheStart()
{
    FormFixture f({2027, 1, 3, 9, 0, 0});
    TCalendarForm &form = f.create();
    for (unsigned id : {unsigned(CmdRokuyo), unsigned(CmdKyureki), unsigned(CmdWareki), unsigned(CmdWeekStartMonday)}) {
        QVERIFY(!MenuItem(form.menus()->mainMenu(), id)->isChecked());
        QVERIFY(!MenuItem(form.menus()->appMenu(), id)->isChecked());
    }
    QCOMPARE(f.store.writes(), 0);
    QCOMPARE(Headers(form), (QStringList{U("日"), U("月"), U("火"), U("水"), U("木"), U("金"), U("土")}));
    QCOMPARE(f.label("datep")->text(), U("2027年01月03日"));
    for (int n = 0; n < core::kCellCount; ++n) {
        QVERIFY(f.face()->note(n).isEmpty());
        QVERIFY(f.face()->noteRect(n).isEmpty());
    }
    QCOMPARE(f.cellOf(1), 5); // a Friday
    QVERIFY(f.day(f.cellOf(5)).toolTip().isEmpty());
}

void TestKoyomiPage::togglesAreWrittenOnceFlipped_data()
{
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("key");
    QTest::newRow("六曜") << uint(CmdRokuyo) << "Rokuyo";
    QTest::newRow("旧暦") << uint(CmdKyureki) << "Kyureki";
    QTest::newRow("和暦") << uint(CmdWareki) << "Wareki";
    QTest::newRow("週の始まりを月曜日に") << uint(CmdWeekStartMonday) << "WeekStartMonday";
}

void TestKoyomiPage::togglesAreWrittenOnceFlipped()
{
    QFETCH(uint, id);
    QFETCH(QString, key);
    FormFixture f({2027, 1, 3, 9, 0, 0});
    TCalendarForm &form = f.create();
    for (const bool on : {true, false, true}) {
        Flip(form, id);
        QCOMPARE(f.store.getString(core::key::kOptSection, key.toStdString(), "<none>"), std::string(on ? "1" : "0"));
        QCOMPARE(MenuItem(form.menus()->mainMenu(), id)->isChecked(), on);
        QCOMPARE(MenuItem(form.menus()->appMenu(), id)->isChecked(), on);
    }
}

// 3 January 2027 is 11月26日 (赤口) of the old calendar, 5 January is 小寒
// on 11月28日 (友引). The notes sit in a band of their own under the
// numbers, inside the frames; the hints and the names a screen reader reads
// start with what is shown.
void TestKoyomiPage::notesAndHints()
{
    FormFixture f({2027, 1, 3, 9, 0, 0}, StartedProfile() + "[Month1]\r\n5=00 dentist\r\n");
    TCalendarForm &form = f.create();
    form.resize(560, 420);
    QCoreApplication::processEvents();
    const int third = f.cellOf(3), fifth = f.cellOf(5);
    const QRect plainNumber = f.face()->numberRect(fifth);

    Flip(form, CmdRokuyo);
    QCOMPARE(f.face()->note(third), U("赤口"));
    QCOMPARE(f.face()->note(fifth), U("友引"));
    QCOMPARE(f.day(third).toolTip(), U("赤口"));
    QCOMPARE(f.day(fifth).toolTip(), U("友引\ndentist"));
    QVERIFY(f.face()->note(0).isEmpty()); // outside the month
    for (int n : {third, fifth}) {
        const QRect note = f.face()->noteRect(n), number = f.face()->numberRect(n);
        QVERIFY(!note.isEmpty());
        QVERIFY2(!note.intersects(number), "the note never covers the number");
        QVERIFY(note.top() >= number.bottom());
        QVERIFY(f.face()->frameRect(n).contains(note));
        QVERIFY(f.face()->noteFont().pixelSize() > 0 || f.face()->noteFont().pointSizeF() > 0);
    }
    QVERIFY(f.face()->numberRect(fifth).height() < plainNumber.height());

    Flip(form, CmdKyureki);
    QCOMPARE(f.face()->note(third), U("赤口"));
    QCOMPARE(f.face()->note(fifth), U("友引 小寒"));
    QCOMPARE(f.day(third).toolTip(), U("赤口 旧暦 11月26日"));
    QCOMPARE(f.day(fifth).toolTip(), U("友引 旧暦 11月28日 小寒\ndentist"));
    QVERIFY(f.face()->accessibleCellName(fifth).contains(U("友引 旧暦 11月28日 小寒")));

    Flip(form, CmdRokuyo);
    QCOMPARE(f.face()->note(third), QString());
    QCOMPARE(f.face()->note(fifth), U("小寒"));
    QCOMPARE(f.day(fifth).toolTip(), U("旧暦 11月28日 小寒\ndentist"));

    // Both off: the page and its layout are what they were.
    Flip(form, CmdKyureki);
    QCOMPARE(f.day(fifth).toolTip(), U("dentist"));
    QVERIFY(f.face()->noteRect(fifth).isEmpty());
    QCOMPARE(f.face()->numberRect(fifth), plainNumber);
}

void TestKoyomiPage::eraYearCaption()
{
    FormFixture f({2019, 5, 1, 9, 0, 0}, StartedProfile() + "[Month5]\r\n3=10 holiday\r\n");
    TCalendarForm &form = f.create();
    Flip(form, CmdWareki);
    QCOMPARE(f.label("datep")->text(), U("令和元年05月01日"));
    QCOMPARE(form.labelColor(f.cellOf(3)), form.fontOptions().fontColor2); // the page stays decorated
    f.clickDay(f.cellOf(30));
    QCOMPARE(f.label("datep")->text(), U("令和元年05月30日"));
    form.datebtn1Click(); // April: still 平成
    QCOMPARE(f.label("datep")->text(), U("平成31年04月30日"));
    form.datebtn4Click();
    form.datebtn0Click();
    Flip(form, CmdWareki);
    QCOMPARE(f.label("datep")->text(), U("2019年04月30日"));
}

// February 2026 starts on a Sunday: Monday first, the 1st is the last cell of
// the first row and still Sunday's colour; a holiday flag on it makes Monday
// the 2nd, the first cell of the second row, the substitute holiday.
void TestKoyomiPage::mondayFirst()
{
    FormFixture f({2026, 2, 15, 9, 0, 0}, StartedProfile() + "[Month2]\r\n1=10 festival\r\n");
    TCalendarForm &form = f.create();
    form.GoToNow();
    const core::FontOptions &font = form.fontOptions();
    QCOMPARE(f.cellOf(1), 0);
    QCOMPARE(form.TodayCell, f.cellOf(15));

    Flip(form, CmdWeekStartMonday);
    QCOMPARE(Headers(form), (QStringList{U("月"), U("火"), U("水"), U("木"), U("金"), U("土"), U("日")}));
    QCOMPARE(f.cellOf(1), 6);
    QCOMPARE(f.cellOf(2), 7);
    QCOMPARE(f.cellOf(28), 33);
    QCOMPARE(form.TodayCell, f.cellOf(15)); // the blink follows today to its new cell
    QCOMPARE(form.labelColor(f.cellOf(1)), font.fontColor2);  // Sunday, and flagged
    QCOMPARE(form.labelColor(f.cellOf(2)), font.fontColor2);  // the substitute holiday
    QCOMPARE(f.day(f.cellOf(2)).toolTip(), U("振替休日"));
    QCOMPARE(form.labelColor(f.cellOf(7)), font.fontColor3);  // Saturday
    QCOMPARE(form.labelColor(f.cellOf(8)), font.fontColor2);  // Sunday
    QCOMPARE(form.labelColor(f.cellOf(9)), font.fontColor1);  // a plain Monday
    QCOMPARE(form.labelColor(6 + 7 * 3), font.fontColor2);    // the last column is Sunday's
    QCOMPARE(form.labelColor(0 + 7 * 5), font.fontColor1);    // an empty Monday cell
    QVERIFY(f.face()->accessibleCellName(f.cellOf(1)).startsWith(U("2月1日 日曜日")));

    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(f.face());
    QVERIFY(face && face->tableInterface());
    QCOMPARE(face->tableInterface()->columnDescription(0), U("月曜日"));
    QCOMPARE(face->tableInterface()->columnDescription(6), U("日曜日"));

    // The arrows move by days and weeks whatever the columns hold.
    f.clickDay(f.cellOf(1));
    QVERIFY(form.CalendarKey(Qt::Key_Right, {}));
    QCOMPARE(form.Date.ViewDay, 2);
    QCOMPARE(f.face()->selectedCell(), 7);
    QVERIFY(form.CalendarKey(Qt::Key_Down, {}));
    QCOMPARE(form.Date.ViewDay, 9);
    QVERIFY(form.CalendarKey(Qt::Key_Left, {}));
    QCOMPARE(form.Date.ViewDay, 8);
    QCOMPARE(f.face()->selectedCell(), 13);

    // Paging keeps the order; March 2026 starts on a Sunday as well.
    form.datebtn3Click();
    QCOMPARE(f.cellOf(1), 6);
    QCOMPARE(form.labelColor(f.cellOf(1)), font.fontColor2);
    form.datebtn1Click();

    Flip(form, CmdWeekStartMonday);
    QCOMPARE(f.cellOf(1), 0);
    QCOMPARE(form.TodayCell, f.cellOf(15));
    QCOMPARE(form.labelColor(f.cellOf(2)), font.fontColor2);
    QCOMPARE(form.labelColor(6), font.fontColor3);
    QCOMPARE(face->tableInterface()->columnDescription(0), U("日曜日"));
}

void TestKoyomiPage::storedTogglesApplyAtStart()
{
    FormFixture f({2027, 1, 5, 9, 0, 0},
                  StartedProfile({}, "Rokuyo=1\r\nKyureki=1\r\nWareki=1\r\nWeekStartMonday=1\r\n"));
    TCalendarForm &form = f.create();
    QCOMPARE(f.store.writes(), 0);
    for (unsigned id : {unsigned(CmdRokuyo), unsigned(CmdKyureki), unsigned(CmdWareki), unsigned(CmdWeekStartMonday)})
        QVERIFY(MenuItem(form.menus()->appMenu(), id)->isChecked());
    QCOMPARE(Headers(form).first(), U("月"));
    QCOMPARE(f.cellOf(1), 4); // a Friday
    QCOMPARE(f.label("datep")->text(), U("令和9年01月05日"));
    QCOMPARE(f.face()->note(f.cellOf(5)), U("友引 小寒"));
    QVERIFY(!f.face()->noteRect(f.cellOf(5)).isEmpty());
}

// The day message's title takes the era year, and its panel today's term.
void TestKoyomiPage::dayMessage()
{
    const core::FixedClock clock({2027, 1, 5, 0, 0, 1});
    core::MemoryProfileStore plain(StartedProfile() + "[Month1]\r\n5=00 dentist\r\n");
    const DayMessage before = ComposeDayMessage(clock, plain);
    QCOMPARE(QString::fromStdString(before.panel), U("dentist"));

    core::MemoryProfileStore store(StartedProfile({}, "Kyureki=1\r\nWareki=1\r\n") + "[Month1]\r\n5=00 dentist\r\n");
    const DayMessage msg = ComposeDayMessage(clock, store);
    QCOMPARE(QString::fromStdString(msg.panel), U("dentist　小寒"));
    QVERIFY(msg.hasScheduleText);
    QCOMPARE(QString::fromStdString(msg.caption), U("[令和９年０１月０５日] スケジュール メッセージ"));

    // The term joins a message that opens anyway, today's date included,
    // and opens none of its own.
    core::MemoryProfileStore showToday(StartedProfile({}, "Kyureki=1\r\nShowToday=1\r\n"));
    const DayMessage today = ComposeDayMessage(clock, showToday);
    QCOMPARE(QString::fromStdString(today.panel), U("２０２７年０１月０５日  ☆火曜日☆　小寒"));
    QVERIFY(!today.hasScheduleText);
    core::MemoryProfileStore termOnly(StartedProfile({}, "Kyureki=1\r\n"));
    QVERIFY(ComposeDayMessage(clock, termOnly).panel.empty());
}

QTEST_MAIN(TestKoyomiPage)
#include "tst_koyomipage.moc"
