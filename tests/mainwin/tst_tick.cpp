// SPDX-License-Identifier: MIT
// The clock tick on a clock set by hand: the time label, the change of date
// and the blink of today.

#include <QPushButton>
#include <QHash>
#include <QPaintEvent>
#include <QSet>
#include <QtTest>

#include "formfixture.h"
#include "platform/color.h"

using namespace ondrel;
using ondrel::test::FormFixture;

namespace {

constexpr core::LocalDateTime kWednesday{2024, 5, 15, 10, 20, 30}; // 1 May 2024 is a Wednesday: cell 3
constexpr int kTodayCell = 3 + 14;

QColor TextColor(const test::DayView &day) { return day.color(); }

// Collects the widgets that paint while it lives, and what of each.
class PaintRecorder : public QObject {
public:
    PaintRecorder() { qApp->installEventFilter(this); }
    ~PaintRecorder() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            painted.insert(watched->objectName());
            ++counts[watched->objectName()];
            regions[watched->objectName()] += static_cast<QPaintEvent *>(event)->region();
        }
        return false;
    }
    QSet<QString> painted;
    QHash<QString, int> counts;
    QHash<QString, QRegion> regions;
};

} // namespace

class TestTick : public QObject {
    Q_OBJECT
private slots:
    void firstTickReturnsToTodayWithoutMessage();
    void nothingBlinksBeforeTheFirstTick();
    void dateChanges_data();
    void dateChanges();
    void midnightOnAnotherMonth();
    void tickBusyWhileTheMessageIsUp();
    void clockRunsOnItsTimerWhileTheMessageIsUp();
    void timeTextIsTwoDigits();
    void unchangedTimeTextLeavesTheClockFields();
    void blink_data();
    void blink();
    void nothingBlinksOnAnotherMonth();
    void tickDoesNoWorkThatDoesNotChange();
};

void TestTick::firstTickReturnsToTodayWithoutMessage()
{
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    QCOMPARE(form.applicationTitle(), QStringLiteral("Ondrel"));
    form.datebtn3Click();
    form.datebtn4Click();
    f.clock.set({2024, 5, 15, 10, 20, 31});
    form.Timer1Timer();
    QCOMPARE(int(form.Date.ViewYear), 2024);
    QCOMPARE(int(form.Date.ViewMonth), 5);
    QCOMPARE(form.TodayCell, kTodayCell);
    QCOMPARE(f.day(kTodayCell).text(), QStringLiteral("15"));
    QCOMPARE(form.applicationTitle(), QStringLiteral("[05月15日]Ondrel"));
    QCOMPARE(form.windowTitle(), QStringLiteral("Ondrel"));
    QCOMPARE(f.messages, 0);
    QCOMPARE(f.timeLabel()->text(), QStringLiteral("10時20分31秒"));
}

void TestTick::nothingBlinksBeforeTheFirstTick()
{
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    QCOMPARE(form.TodayCell, 0);
    QCOMPARE(form.TodayColor, form.labelColor(0)); // cell 0 stands for today until the first tick
    QCOMPARE(form.labelColor(kTodayCell), form.fontOptions().fontColor1);
}

void TestTick::dateChanges_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<bool>("changed");
    QTest::newRow("next day") << 2024 << 5 << 16 << true;
    QTest::newRow("clock set back a day") << 2024 << 5 << 14 << true;
    QTest::newRow("another month, same day") << 2024 << 8 << 15 << true;
    QTest::newRow("back a year and a month") << 2023 << 4 << 2 << true;
    QTest::newRow("a change of year alone") << 2025 << 5 << 15 << false;
    QTest::newRow("same date") << 2024 << 5 << 15 << false;
}

void TestTick::dateChanges()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(bool, changed);
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    form.Timer1Timer();
    form.datebtn0Click(); // the page on another year
    const int pagedYear = form.Date.ViewYear;
    f.clock.set({year, month, day, 0, 0, 1});
    form.Timer1Timer();
    QCOMPARE(f.messages, changed ? 1 : 0);
    if (changed) {
        QCOMPARE(int(form.Date.ViewYear), year);
        QCOMPARE(int(form.Date.ViewMonth), month);
        QCOMPARE(int(form.Date.ViewDay), day);
        QCOMPARE(f.day(form.TodayCell).text(), QString::number(day));
        QCOMPARE(form.applicationTitle(), QStringLiteral("[%1月%2日]Ondrel")
                                              .arg(month, 2, 10, QLatin1Char('0'))
                                              .arg(day, 2, 10, QLatin1Char('0')));
    } else {
        QCOMPARE(int(form.Date.ViewYear), pagedYear);
        QCOMPARE(form.applicationTitle(), QStringLiteral("[05月15日]Ondrel"));
    }
}

void TestTick::midnightOnAnotherMonth()
{
    FormFixture f({2024, 5, 31, 23, 59, 59});
    TCalendarForm &form = f.create();
    form.Timer1Timer();
    form.datebtn1Click();
    form.datebtn1Click();
    QCOMPARE(int(form.Date.ViewMonth), 3);
    // The message sees the page already back on today.
    int monthDuringMessage = 0;
    QString timeDuringMessage;
    f.onMessage = [&] {
        monthDuringMessage = form.Date.ViewMonth;
        timeDuringMessage = f.timeLabel()->text();
    };
    f.clock.set({2024, 6, 1, 0, 0, 0});
    form.Timer1Timer();
    QCOMPARE(f.messages, 1);
    QCOMPARE(monthDuringMessage, 6);
    QCOMPARE(timeDuringMessage, QStringLiteral("00時00分00秒"));
    QCOMPARE(form.TodayCell, 6); // 1 June 2024 is a Saturday
    QCOMPARE(form.applicationTitle(), QStringLiteral("[06月01日]Ondrel"));
    // The blink ran after the message closed.
    QCOMPARE(form.labelColor(6), core::BlinkColor(form.TodayColor, form.fontOptions().fontColor3));
}

// Ticks delivered while the message of a change of date is up keep the
// clock running and nothing else: no second change of date, no blink.
void TestTick::tickBusyWhileTheMessageIsUp()
{
    FormFixture f({2024, 5, 15, 23, 59, 59});
    TCalendarForm &form = f.create();
    form.Timer1Timer();
    int busyInside = -1;
    QString nestedTime;
    int nestedMonth = 0;
    f.onMessage = [&] {
        busyInside = form.TickBusy;
        const int todayCell = form.TodayCell;
        const core::Color colour = form.labelColor(todayCell);
        f.clock.set({2024, 7, 4, 0, 0, 2}); // another date while the message is up
        form.Timer1Timer();
        form.Timer1Timer();
        nestedTime = f.timeLabel()->text();
        nestedMonth = form.Date.ViewMonth;
        QCOMPARE(form.labelColor(todayCell), colour);
    };
    f.clock.set({2024, 5, 16, 0, 0, 0});
    form.Timer1Timer();
    QCOMPARE(busyInside, 1);
    QCOMPARE(f.messages, 1);
    QCOMPARE(nestedTime, QStringLiteral("00時00分02秒"));
    QCOMPARE(nestedMonth, 5);
    QCOMPARE(form.TickBusy, 0);
    QCOMPARE(form.applicationTitle(), QStringLiteral("[05月16日]Ondrel"));
    // The next tick finds the new date and handles it in full.
    f.onMessage = nullptr;
    form.Timer1Timer();
    QCOMPARE(f.messages, 2);
    QCOMPARE(int(form.Date.ViewMonth), 7);
}

// The same on the window's own timer: the message stays up while the
// timer goes on delivering ticks, which keep the clock running and stop at
// TickBusy, and the tick that opened it has returned to the event loop.
void TestTick::clockRunsOnItsTimerWhileTheMessageIsUp()
{
    FormFixture f({2024, 5, 15, 23, 59, 58});
    TCalendarForm &form = f.create();
    form.Timer1Timer();
    f.holdMessage = true;
    f.clock.set({2024, 5, 16, 0, 0, 0});
    form.findChild<QTimer *>(QStringLiteral("Timer1"))->start();
    QTRY_COMPARE_WITH_TIMEOUT(f.messages, 1, 3000);
    QCOMPARE(form.TickBusy, 1);
    const core::Color colour = form.labelColor(form.TodayCell);
    f.clock.set({2024, 5, 16, 0, 0, 2});
    QTRY_COMPARE_WITH_TIMEOUT(f.timeLabel()->text(), QStringLiteral("00時00分02秒"), 2500);
    f.clock.set({2024, 5, 16, 0, 0, 4});
    QTRY_COMPARE_WITH_TIMEOUT(f.timeLabel()->text(), QStringLiteral("00時00分04秒"), 2500);
    QCOMPARE(f.messages, 1);
    QCOMPARE(form.TickBusy, 1);
    QCOMPARE(form.labelColor(form.TodayCell), colour); // no blink while it is up
    // Closed: the tick's blink runs, and the next ticks run in full.
    f.closeMessage();
    QCOMPARE(form.TickBusy, 0);
    QCOMPARE(form.labelColor(form.TodayCell), core::BlinkColor(form.TodayColor, colour));
    f.holdMessage = false;
    f.clock.set({2024, 5, 17, 0, 0, 0});
    QTRY_COMPARE_WITH_TIMEOUT(f.messages, 2, 2500);
}

void TestTick::timeTextIsTwoDigits()
{
    FormFixture f({2024, 5, 15, 9, 5, 3});
    TCalendarForm &form = f.create();
    f.clock.set({2024, 5, 15, 9, 5, 4});
    form.Timer1Timer();
    QCOMPARE(f.timeLabel()->text(), QStringLiteral("09時05分04秒"));
    QCOMPARE(int(form.Date.ClockHour), 9);
    QCOMPARE(int(form.Date.ClockMinute), 5);
    QCOMPARE(int(form.Date.ClockSecond), 4);
}

void TestTick::unchangedTimeTextLeavesTheClockFields()
{
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    form.Timer1Timer();
    // Fields that no longer match the label show whether a tick stored them.
    form.Date.ClockSecond = 59;
    form.Timer1Timer(); // twice within the same second
    QCOMPARE(int(form.Date.ClockSecond), 59);
    QCOMPARE(f.timeLabel()->text(), QStringLiteral("10時20分30秒"));
    f.clock.set({2024, 5, 15, 10, 20, 31});
    form.Timer1Timer();
    QCOMPARE(int(form.Date.ClockSecond), 31);
}

void TestTick::blink_data()
{
    QTest::addColumn<uint>("colour"); // fontColor1: today is a Wednesday
    QTest::addColumn<uint>("other");  // the colour it alternates with
    QTest::newRow("gray alternates with white") << 0x808080u << 0xFFFFFFu;
    QTest::newRow("green with its complement") << 0x008000u << 0xFF7FFFu;
    QTest::newRow("lime with magenta") << 0x00FF00u << 0xFF00FFu;
    QTest::newRow("white with black") << 0xFFFFFFu << 0x000000u;
}

void TestTick::blink()
{
    QFETCH(uint, colour);
    QFETCH(uint, other);
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    form.fontOptions().fontColor1 = colour;
    form.RefreshAll(0);
    const test::DayView today = f.day(kTodayCell);
    const core::Color expected[] = {other, colour, other, colour};
    for (core::Color c : expected) {
        form.Timer1Timer();
        QCOMPARE(form.TodayCell, kTodayCell);
        QCOMPARE(form.TodayColor, core::Color(colour));
        QCOMPARE(form.labelColor(kTodayCell), c);
        QCOMPARE(TextColor(today), platform::ToQColor(c));
    }
    // Only today blinks.
    QCOMPARE(TextColor(f.day(kTodayCell + 1)), platform::ToQColor(colour));
}

void TestTick::nothingBlinksOnAnotherMonth()
{
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    form.Timer1Timer();
    form.datebtn3Click();
    QVector<QColor> colours;
    for (int n = 0; n < 42; ++n)
        colours << TextColor(f.day(n));
    for (int second = 32; second < 35; ++second) {
        f.clock.set({2024, 5, 15, 10, 20, second});
        form.Timer1Timer();
        for (int n = 0; n < 42; ++n)
            QCOMPARE(TextColor(f.day(n)), colours[n]);
    }
    // The same month of another year is another month too.
    form.datebtn1Click();
    form.datebtn4Click();
    const QColor next = TextColor(f.day(kTodayCell));
    form.Timer1Timer();
    QCOMPARE(TextColor(f.day(kTodayCell)), next);
    // Back on the current month, today blinks again.
    form.datebtn0Click();
    const QColor decorated = TextColor(f.day(kTodayCell));
    form.Timer1Timer();
    QVERIFY(TextColor(f.day(kTodayCell)) != decorated);
}

// A steady tick reads no file, lays nothing out and repaints only the time
// label, today's cell and what lies under them.
void TestTick::tickDoesNoWorkThatDoesNotChange()
{
    FormFixture f(kWednesday);
    TCalendarForm &form = f.create();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Timer1Timer();
    // A layout left stale on purpose: a tick that laid out would mend it.
    const QRect stale = f.face()->frameRect(41);
    form.LayoutBusy = 1;
    const QSize larger = form.size() + QSize(70, 80);
    form.resize(larger);
    QTRY_COMPARE(form.size(), larger);
    QCoreApplication::processEvents();
    form.LayoutBusy = 0;
    form.repaint(); // what the resize left to paint is painted now, before the recording

    const int reads = f.store.reads;
    PaintRecorder recorder;
    for (int second = 31; second < 34; ++second) {
        f.clock.set({2024, 5, 15, 10, 20, second});
        const int clockPaints = recorder.counts.value(QStringLiteral("timep"));
        form.Timer1Timer();
        // Whatever the tick marked is painted with the clock, in one go.
        QTRY_VERIFY(recorder.counts.value(QStringLiteral("timep")) > clockPaints);
    }
    // And what it posted has run, with the paints that would have asked for.
    bool later = false;
    QTimer::singleShot(0, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(f.store.reads, reads);
    QCOMPARE(f.face()->frameRect(41), stale);
    const QSet<QString> allowed = {QStringLiteral("CalendarForm"), QStringLiteral("timep"),
                                   QStringLiteral("timewaku"), QStringLiteral("dayface")};
    QVERIFY2(recorder.painted.contains(QStringLiteral("timep")), "the clock was not repainted");
    // Of the clock, the seconds' last digit.
    QVERIFY(recorder.regions.value(QStringLiteral("timep")).boundingRect().width() < f.timeLabel()->width() / 3);
    QVERIFY2(recorder.painted.contains(QStringLiteral("dayface")), "today's number was not repainted");
    const QSet<QString> extra = recorder.painted - allowed;
    QVERIFY2(extra.isEmpty(), qPrintable(QStringList(extra.values()).join(QLatin1Char(' '))));
    // Of the face, today's number alone; of the window, what lies under it and the clock.
    const QRect number = f.face()->numberRect(kTodayCell);
    QCOMPARE(recorder.regions.value(QStringLiteral("dayface")).boundingRect(), number);
    const QRegion under = QRegion(number.translated(f.face()->pos()))
                          + QRegion(f.timeLabel()->geometry());
    QCOMPARE(recorder.regions.value(QStringLiteral("CalendarForm")) - under, QRegion());
}

QTEST_MAIN(TestTick)
#include "tst_tick.moc"
