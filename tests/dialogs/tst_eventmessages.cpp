// SPDX-License-Identifier: MIT
// The user's calendars in the program's messages: today's events in the
// day message after the comment and the holiday, and the alarms' window,
// which stays until it is closed.

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

#include "../dayindexfixture.h"
#include "core/clock.h"
#include "core/sjis.h"
#include "dialogs/daymessage.h"
#include "dialogs/reminder.h"
#include "modal.h"

using namespace ondrel;
using ondrel::test::FixtureIndex;
using testing::cp932;

namespace {

std::shared_ptr<FixtureIndex> Events()
{
    auto index = std::make_shared<FixtureIndex>();
    // 5 May 2026 (こどもの日): a trip and a call; 7 May: a meeting.
    index->add(2026, 5, 5, "電話", "仕事", 1, 0x2060E0, 540, 570)
        .add(2026, 5, 5, "旅行", "家族", 2, 0xE04020, 0, 1440, true)
        .add(2026, 5, 7, "会議", "仕事", 1, 0x2060E0, 600, 660);
    return index;
}

} // namespace

class TestEventMessages : public QObject {
    Q_OBJECT
private slots:
    void dayMessageTellsTodaysEvents_data();
    void dayMessageTellsTodaysEvents();
    void dayMessageGrowsForTheEvents();
    void reminderStaysUntilClosed();
    void reminderBeepsUnderMessageBeep_data();
    void reminderBeepsUnderMessageBeep();
};

void TestEventMessages::dayMessageTellsTodaysEvents_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<bool>("hasScheduleText");
    QTest::addColumn<QString>("without"); // the panel with no calendars
    const QString showToday = "[Option Seting]\nShowToday=1\n";
    const QString date7 = "２０２６年０５月０７日  ☆木曜日☆";
    QTest::newRow("the holiday, then the events")
        << "" << QDate(2026, 5, 5) << "こどもの日\n終日 旅行（家族）\n09:00–09:30 電話（仕事）" << true
        << "こどもの日";
    QTest::newRow("the comment, then the events")
        << "[Month5]\n5=00 準備\n" << QDate(2026, 5, 5) << "準備\n終日 旅行（家族）\n09:00–09:30 電話（仕事）"
        << true << "準備";
    // Events are the day's schedule: Show Today's date gives way to them.
    QTest::newRow("events alone, Show Today on")
        << showToday << QDate(2026, 5, 7) << "10:00–11:00 会議（仕事）" << true << date7;
    QTest::newRow("a day without events, Show Today on")
        << showToday << QDate(2026, 5, 8) << "２０２６年０５月０８日  ☆金曜日☆" << false
        << "２０２６年０５月０８日  ☆金曜日☆";
    QTest::newRow("a day without anything") << "" << QDate(2026, 5, 8) << "" << false << "";
}

void TestEventMessages::dayMessageTellsTodaysEvents()
{
    QFETCH(QString, ini);
    QFETCH(QDate, today);
    core::MemoryProfileStore store(cp932(ini.toStdString()));
    const core::FixedClock clock({today.year(), today.month(), today.day(), 8, 0, 0});
    const auto index = Events();
    const DayMessage msg = ComposeDayMessage(clock, store, index.get());
    QTEST(QString::fromStdString(msg.panel), "panel");
    QTEST(msg.hasScheduleText, "hasScheduleText");
    QTEST(QString::fromStdString(ComposeDayMessage(clock, store).panel), "without");
}

// One line keeps the designed window; more lines make it taller, centred
// on the screen as ever, and the beep rings for events as for a comment.
void TestEventMessages::dayMessageGrowsForTheEvents()
{
    core::MemoryProfileStore store(cp932("[Option Seting]\nMessageBeep=1\n"));
    const core::FixedClock clock({2026, 5, 5, 8, 0, 0});
    int beeps = 0;
    DayMessageOptions options{50, [&] { ++beeps; }, Events()};
    TDayMessageForm form(clock, store, options);
    QVERIFY(form.hasText());
    QCOMPARE(form.Panel2->text().count('\n'), 2);
    QVERIFY(form.size().height() > 63);
    QVERIFY(form.size().width() >= 472);
    QVERIFY(form.Panel2->geometry().bottom() < form.size().height());
    QVERIFY(form.Panel2->geometry().height() >= form.Panel2->fontMetrics().height() * 3);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(beeps, 1);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QVERIFY(qAbs(form.frameGeometry().center().y() - screen.center().y()) <= 2);
    form.close();

    // No events today: the designed size.
    const core::FixedClock other({2026, 5, 6, 8, 0, 0});
    TDayMessageForm holiday(other, store, options);
    QCOMPARE(holiday.size(), QSize(472, 63));
}

void TestEventMessages::reminderStaysUntilClosed()
{
    core::MemoryProfileStore store(std::string{});
    TReminderForm form(store, {[] {}});
    QVERIFY(!form.isVisible());
    form.remind(QStringLiteral("5月7日 10:00–11:00 会議（仕事）"));
    QVERIFY(form.isVisible());
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(!form.isModal());
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Well past the day message's five seconds would be too slow a test:
    // nothing in the window counts time at all.
    for (QTimer *t : form.findChildren<QTimer *>())
        QVERIFY(!t->isActive());
    QTest::qWait(200);
    QVERIFY(form.isVisible());
    // A second alarm joins the first, the newest last.
    form.remind(QStringLiteral("5月7日 10:05 電話（仕事）"));
    QCOMPARE(form.Panel->text(), QStringLiteral("5月7日 10:00–11:00 会議（仕事）\n5月7日 10:05 電話（仕事）"));
    // Enter is no way to dismiss it unseen; the button is.
    QTest::keyClick(&form, Qt::Key_Return);
    QVERIFY(form.isVisible());
    form.CloseButton->click();
    QVERIFY(!form.isVisible());
    QVERIFY(form.lines().isEmpty());
    // The next alarm starts a new list.
    form.remind(QStringLiteral("5月8日 終日 旅行（家族）"));
    QCOMPARE(form.Panel->text(), QStringLiteral("5月8日 終日 旅行（家族）"));
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(!form.isVisible());
}

void TestEventMessages::reminderBeepsUnderMessageBeep_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<int>("beeps");
    QTest::newRow("Message Beep on") << "[Option Seting]\nMessageBeep=1\n" << 2;
    QTest::newRow("Message Beep off") << "[Option Seting]\nMessageBeep=0\n" << 0;
    QTest::newRow("never set") << "" << 0;
}

// Each alarm rings, the one that opens the window and one that joins it;
// Message Beep is read at each, as another copy may have set it.
void TestEventMessages::reminderBeepsUnderMessageBeep()
{
    QFETCH(QString, ini);
    core::MemoryProfileStore store(cp932(ini.toStdString()));
    int beeps = 0;
    TReminderForm form(store, {[&] { ++beeps; }});
    form.remind(QStringLiteral("a"));
    form.remind(QStringLiteral("b"));
    QTEST(beeps, "beeps");
}

QTEST_MAIN(TestEventMessages)
#include "tst_eventmessages.moc"
