// SPDX-License-Identifier: MIT
// The window with the real calendar service over local iCalendar files (a
// source kind of its own, watched for changes): the page, the start-up
// message that waits for the calendars, the alarms' window, and the
// Calendars dialog adding, refusing, switching and removing sources.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "calendars/calendarservice.h"
#include "core/clock.h"
#include "core/sjis.h"
#include "dialogs/calendars.h"
#include "dialogs/reminder.h"
#include "mainwin/calendarform.h"
#include "mainwin/dayface.h"
#include "platform/profilefile.h"

using namespace ondrel;

namespace {

constexpr int kWait = 10000; // ms: a local file is read in milliseconds, on a loaded machine in more

QByteArray Feed(const QList<QByteArray> &events)
{
    QByteArray out = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Ondrel tests//EN\r\n";
    for (const QByteArray &e : events)
        out += "BEGIN:VEVENT\r\nDTSTAMP:20260101T000000Z\r\n" + e + "END:VEVENT\r\n";
    return out + "END:VCALENDAR\r\n";
}

QByteArray Timed(const char *uid, const char *summary, const char *start, const char *end)
{
    return QByteArray("UID:") + uid + "\r\nSUMMARY:" + summary + "\r\nDTSTART:" + start + "\r\nDTEND:" + end + "\r\n";
}

void Write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A profile, a cache and feeds in one temporary folder; the window on them.
struct World {
    QTemporaryDir dir;
    QString ini = dir.filePath(QStringLiteral("ONDREL.INI"));
    core::FixedClock clock{{2026, 5, 12, 8, 0, 0}};
    std::unique_ptr<platform::FileProfileStore> store;
    std::unique_ptr<TCalendarForm> form;
    int messages = 0;
    QString messageEvents; // today's events when the message was asked for

    explicit World(const QByteArray &extra = {}, const QByteArray &options = {})
    {
        qputenv("XDG_CACHE_HOME", dir.filePath(QStringLiteral("cache")).toUtf8());
        Write(ini, "[Position & Size Seting]\r\nIniCheckFlag=1\r\nWinPosW=600\r\nWinPosH=450\r\n"
                   "[Option Seting]\r\nIniCheckFlag=1\r\nNationalHoliday=0\r\n" + options + extra);
    }
    QString feed(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    QByteArray source(int n, const char *name, const QString &path, const char *colour) const
    {
        return "[Calendar" + QByteArray::number(n) + "]\r\nName=" + name + "\r\nUrl=" + path.toUtf8()
               + "\r\nKind=ics\r\nUser=\r\nColor=" + colour + "\r\nEnabled=1\r\nRefresh=15\r\n";
    }
    TCalendarForm &open(bool deferMessage = false)
    {
        store = std::make_unique<platform::FileProfileStore>(ini.toStdString());
        form = std::make_unique<TCalendarForm>(*store, clock, ini.toStdString());
        form->ShowDayMessageFn = [this](std::function<void()> closed) {
            ++messages;
            if (form->events())
                for (const auto &e : form->events()->eventsOn(2026, 5, 12))
                    messageEvents += QString::fromStdString(e.summary);
            closed();
        };
        if (deferMessage)
            form->ShowDayMessageAfterCalendars();
        return *form;
    }
    int cellOf(int d) const
    {
        for (int n = 0; n < core::kCellCount; ++n)
            if (form->dayFace()->caption(n) == QString::number(d))
                return n;
        return -1;
    }
    std::vector<uint32_t> markers(int d) const { return form->dayFace()->eventMarkers(cellOf(d)).colours; }
};

} // namespace

class TestCalendarsView : public QObject {
    Q_OBJECT
private slots:
    void localFeedsOnThePage();
    void noCalendarsNoService();
    void remindersOpenTheirWindow();
    void dialogAddsRefusesSwitchesAndRemoves();
};

void TestCalendarsView::localFeedsOnThePage()
{
    World fresh;
    Write(fresh.ini, "[Position & Size Seting]\r\nIniCheckFlag=1\r\n[Option Seting]\r\nIniCheckFlag=1\r\n"
                     "NationalHoliday=0\r\n" + fresh.source(1, "work", fresh.feed("work.ics"), "#2060E0"));
    Write(fresh.feed("work.ics"), Feed({Timed("a", "会議", "20260512T100000", "20260512T110000"),
                                        Timed("b", "出張", "20260520T090000", "20260520T180000")}));
    TCalendarForm &form = fresh.open(true);
    // Nothing before the first frame: no service, no message.
    QVERIFY(!form.calendarService());
    QCOMPARE(fresh.messages, 0);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE_WITH_TIMEOUT(fresh.markers(12), std::vector<uint32_t>{0x2060E0}, kWait);
    QCOMPARE(fresh.markers(20), std::vector<uint32_t>{0x2060E0});
    QVERIFY(fresh.markers(13).empty());
    QVERIFY(form.dayFace()->markerRoom());
    QCOMPARE(form.dayFace()->hint(fresh.cellOf(20)), QStringLiteral("09:00–18:00 出張（work）"));
    // The start-up message came once, with today's event in hand.
    QTRY_COMPARE_WITH_TIMEOUT(fresh.messages, 1, kWait);
    QCOMPARE(fresh.messageEvents, QStringLiteral("会議"));

    // The file is watched: a change reaches the page.
    Write(fresh.feed("work.ics"), Feed({Timed("c", "面談", "20260513T150000", "20260513T160000")}));
    QTRY_VERIFY_WITH_TIMEOUT(fresh.markers(12).empty() && !fresh.markers(13).empty(), kWait);
    QCOMPARE(form.dayFace()->hint(fresh.cellOf(13)), QStringLiteral("15:00–16:00 面談（work）"));
    QCOMPARE(fresh.messages, 1);
}

// A profile without calendars makes no service at all, and its start-up
// message (when the start defers it anyway) is not held back.
void TestCalendarsView::noCalendarsNoService()
{
    World w;
    TCalendarForm &form = w.open(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_COMPARE(w.messages, 1);
    QVERIFY(!form.calendarService());
    QVERIFY(!form.dayFace()->markerRoom());
    for (int n = 0; n < core::kCellCount; ++n)
        QVERIFY(form.dayFace()->eventMarkers(n).colours.empty());
}

// An alarm a few seconds ahead opens the window at its time, with the
// event's line; the window stays.
void TestCalendarsView::remindersOpenTheirWindow()
{
    World w(QByteArray(), "EventReminders=1\r\nMessageBeep=0\r\n");
    // Whole minutes, as the index keeps them; the alarm three seconds ahead.
    const QDateTime now = QDateTime::currentDateTime();
    QDateTime start = now.addSecs(120);
    start.setTime(QTime(start.time().hour(), start.time().minute()));
    const QByteArray trigger = "-PT" + QByteArray::number(now.secsTo(start) - 3) + "S";
    const QByteArray at = start.toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
    const QByteArray until = start.addSecs(1800).toString(QStringLiteral("yyyyMMdd'T'HHmmss")).toLatin1();
    Write(w.feed("alarm.ics"),
          Feed({Timed("r", "打合せ", at.constData(), until.constData())
                + "BEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:x\r\nTRIGGER:" + trigger + "\r\nEND:VALARM\r\n"}));
    QFile ini(w.ini);
    QVERIFY(ini.open(QIODevice::Append));
    ini.write(w.source(1, "work", w.feed("alarm.ics"), "#2060E0"));
    ini.close();
    TCalendarForm &form = w.open();
    QCOMPARE(form.EventRemindersOn, 1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY_WITH_TIMEOUT(form.reminderForm() && form.reminderForm()->isVisible(), 15000);
    const QString line = form.reminderForm()->lines().value(0);
    const QString times = start.toString(QStringLiteral("HH:mm")) + QStringLiteral("–")
                          + start.addSecs(1800).toString(QStringLiteral("HH:mm"));
    QCOMPARE(line, QStringLiteral("%1月%2日 ").arg(start.date().month()).arg(start.date().day()) + times
                       + QStringLiteral(" 打合せ（work）"));
    QTest::qWait(300);
    QVERIFY(form.reminderForm()->isVisible());
    QCOMPARE(form.reminderForm()->lines().size(), 1); // told once
}

void TestCalendarsView::dialogAddsRefusesSwitchesAndRemoves()
{
    World w;
    Write(w.feed("family.ics"), Feed({Timed("f", "旅行", "20260515T080000", "20260515T200000")}));
    Write(w.feed("junk.ics"), "this is no calendar\r\n");
    TCalendarForm &form = w.open();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.OpenCalendars();
    TCalendarsForm *dialog = form.calendarsForm();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(dialog->List->topLevelItemCount(), 0);
    QVERIFY(!dialog->EditButton->isEnabled());

    TCalendarSourceForm *add = dialog->sourceForm();
    const auto tryAdd = [&](const QString &address, const QString &name) {
        dialog->addSource();
        QVERIFY(add->isVisible());
        add->AddressEdit->setText(address);
        add->NameEdit->setText(name);
        add->OkButton->click();
    };
    // Refused, each told in words, the window kept and nothing stored.
    for (const QString &bad : {w.feed("missing.ics"), w.feed("junk.ics"), QStringLiteral("nonsense://x")}) {
        tryAdd(bad, QStringLiteral("x"));
        QTRY_VERIFY_WITH_TIMEOUT(!add->checking(), kWait);
        QVERIFY2(add->isVisible(), qPrintable(bad));
        QVERIFY2(!add->StatusLabel->text().isEmpty() && add->StatusLabel->text() != QStringLiteral("確認しています…"),
                 qPrintable(bad));
        QCOMPARE(dialog->List->topLevelItemCount(), 0);
        add->reject();
    }
    QCOMPARE(platform::FileProfileStore(w.ini.toStdString()).getString("Calendar1", "Url", "none"),
             std::string("none"));

    // Taken: stored, listed, on the page.
    tryAdd(w.feed("family.ics"), QStringLiteral("家族"));
    QTRY_VERIFY_WITH_TIMEOUT(!add->isVisible(), kWait);
    QCOMPARE(add->result(), int(QDialog::Accepted));
    QTRY_COMPARE(dialog->List->topLevelItemCount(), 1);
    QTreeWidgetItem *item = dialog->List->topLevelItem(0);
    QCOMPARE(item->text(0), QStringLiteral("家族"));
    QCOMPARE(item->text(1), QStringLiteral("iCalendar"));
    QCOMPARE(item->text(2), w.feed("family.ics"));
    QCOMPARE(item->checkState(0), Qt::Checked);
    // Its state once the first copy is in.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->List->topLevelItem(0)->text(5), QStringLiteral("正常"), kWait);
    item = dialog->List->topLevelItem(0);
    QVERIFY(!item->text(4).isEmpty() && item->text(4) != QStringLiteral("なし"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.markers(15).empty(), kWait);
    QCOMPARE(platform::FileProfileStore(w.ini.toStdString()).getString("Calendar1", "Kind", ""), std::string("ics"));

    // Switched off from the list: gone from the page, kept in the profile.
    item->setCheckState(0, Qt::Unchecked);
    QTRY_VERIFY_WITH_TIMEOUT(w.markers(15).empty(), kWait);
    QCOMPARE(platform::FileProfileStore(w.ini.toStdString()).getInt("Calendar1", "Enabled", -1), 0);
    dialog->List->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QTRY_VERIFY_WITH_TIMEOUT(!w.markers(15).empty(), kWait);

    // Edited: a new name, the same place.
    dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
    QVERIFY(dialog->EditButton->isEnabled());
    dialog->editSelected();
    QVERIFY(add->isVisible());
    QCOMPARE(add->editing(), 1);
    QCOMPARE(add->AddressEdit->text(), w.feed("family.ics"));
    add->NameEdit->setText(QStringLiteral("うち"));
    add->OkButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(!add->isVisible(), kWait);
    QTRY_COMPARE(dialog->List->topLevelItem(0)->text(0), QStringLiteral("うち"));

    // Removed after a yes; a no keeps it.
    for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
        dialog->List->setCurrentItem(dialog->List->topLevelItem(0));
        dialog->removeSelected();
        auto *box = dialog->findChild<QMessageBox *>(QStringLiteral("RemoveQuestion"));
        QVERIFY(box && box->isVisible());
        box->button(answer)->click();
        QTRY_VERIFY(!dialog->findChild<QMessageBox *>(QStringLiteral("RemoveQuestion")));
    }
    QTRY_COMPARE(dialog->List->topLevelItemCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.markers(15).empty(), kWait);
    QVERIFY(!form.dayFace()->markerRoom());
    QCOMPARE(platform::FileProfileStore(w.ini.toStdString()).getString("Calendar1", "Url", "none"),
             std::string("none"));
}

QTEST_MAIN(TestCalendarsView)
#include "tst_calendarsview.moc"
