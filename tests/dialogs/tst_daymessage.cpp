// SPDX-License-Identifier: MIT
// The day message: what it says for today, when it opens, beeps, moves the
// pointer and closes by itself.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "core/clock.h"
#include "core/sjis.h"
#include "dialogs/daymessage.h"
#include "modal.h"
#include "platform/cursor.h"

using namespace ondrel;
using testing::cp932;

namespace {

// Tests the day message in two layers. The text, the digit widening and the pointer rule are plain
// calls, fed from row tables with a fixed clock and a profile in memory. The window is tested
// through ShowDayMessage, OpenDayMessage or a TDayMessageForm built directly, with the showing
// time and the beep passed in, so a test can shorten the one and count the other. ShowDayMessage
// returns after its window has gone, so a Watcher must exist before that call to see the window
// from inside its event loop.
core::LocalDateTime at(int y, int m, int d, int hh = 9, int mm = 0)
{
    return {y, m, d, hh, mm, 0};
}

// A profile file in a fresh directory, as the program would find it.
struct ProfileFile {
    // Owns the directory: it is deleted with this object, so a ProfileFile must outlive the call
    // that reads path.
    QTemporaryDir dir;
    std::string path;
    explicit ProfileFile(const std::string &utf8)
    {
        path = QDir(dir.path()).filePath("ONDREL.INI").toStdString();
        QFile f(QString::fromStdString(path));
        if (f.open(QIODevice::WriteOnly)) {
            const std::string bytes = cp932(utf8);
            // Written by size and without text mode, so the CP932 bytes and bare \n line ends
            // reach the disk unchanged.
            f.write(bytes.data(), qint64(bytes.size()));
        }
    }
};

// What a shown day message window looked like.
struct Seen {
    // Counts each window once. The fields below are overwritten for each new window, so they
    // describe a single one as long as this is 1.
    int windows = 0;
    QString panel;
    QString title;
    QRect frame;
    QSize client;
    bool onTop = false;
    bool modal = false;
    int timerInterval = 0;
    int looks = 0; // times the watcher has looked
};

// Watches for a day message window while ShowDayMessage runs and notes how
// the first one it sees looks; closes it when closeIt is set (else the window
// must close itself). Its timer dies with it, at the end of the test.
class Watcher : public QObject {
public:
    Seen seen;
    explicit Watcher(bool closeIt) : m_closeIt(closeIt)
    {
        // The timeout needs a running event loop. It therefore fires inside ShowDayMessage or a
        // QTRY wait, but not between plain statements of a test.
        connect(&m_timer, &QTimer::timeout, this, &Watcher::look);
        m_timer.start(5);
    }

private:
    void look()
    {
        ++seen.looks;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *form = qobject_cast<TDayMessageForm *>(w);
            // The timer comes round every 5 ms, so the window already noted is skipped; without
            // this one showing would be counted many times.
            if (!form || !form->isVisible() || form == m_last)
                continue;
            m_last = form;
            ++seen.windows;
            seen.panel = form->Panel2->text();
            seen.title = form->windowTitle();
            seen.frame = form->frameGeometry();
            // size() leaves the frame out while frameGeometry() has it in; the tests compare the
            // first with the designed 472 x 63 and centre the second.
            seen.client = form->size();
            seen.onTop = form->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            seen.modal = QApplication::activeModalWidget() == form;
            seen.timerInterval = form->Timer1->interval();
            if (m_closeIt)
                form->close();
        }
    }

    QTimer m_timer;
    bool m_closeIt;
    // Turns null when the window is destroyed, so a later window that happens to get the same
    // address still counts as new.
    QPointer<QWidget> m_last;
};

// The whole screen, including any part a task bar takes, since the window is centred on that and
// not on the free area.
QRect screenRect()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Top-left of a centred window, odd halves cut down: on a 1920 x 1080 screen 472 x 63 gives (1448
// / 2, 1017 / 2) = (724, 508).
QRect centred(QSize size)
{
    const QRect s = screenRect();
    return {QPoint((s.width() - size.width()) / 2, (s.height() - size.height()) / 2), size};
}

} // namespace

// Qt Test runs the slots in the order declared here and calls a test once for each row of the
// _data slot with its name. A slot without a _data partner runs once.
class TestDayMessage : public QObject {
    Q_OBJECT
private slots:
    void toWideDigits_data();
    void toWideDigits();
    void compose_data();
    void compose();
    void pointerRule_data();
    void pointerRule();
    void nothingToShowOpensNoWindow();
    void windowShowsAndClosesItself();
    void beep_data();
    void beep();
    void openReturnsAtOnceAndTellsTheClose();
    void openWithNothingToTellClosesAtOnce();
    void realIntervalIsFiveSeconds();
    void closedEarlyByTheUser();
    void keysDoNotCloseIt();
    void pointerMovedByTheWindow_data();
    void pointerMovedByTheWindow();
    void panelLook();
};

void TestDayMessage::toWideDigits_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    for (int d = 0; d <= 9; ++d)
        QTest::addRow("digit %d", d) << QString::number(d) << QString(QChar(0xFF10 + d));
    QTest::newRow("empty") << "" << "";
    QTest::newRow("date text") << "1997年05月01日 " << "１９９７年０５月０１日 ";
    // The second CP932 byte of both ソ and 表 is 0x5C, a backslash; the row shows that such
    // characters pass whole.
    QTest::newRow("letters and kana pass") << "a1b あ2 ソ表" << "a１b あ２ ソ表";
    QTest::newRow("full-width digits stay") << "１2" << "１２";
    // The emoji takes two UTF-16 units, on both sides alike, so the length check holds for it too.
    QTest::newRow("other characters") << "[]-:/ ☆😀" << "[]-:/ ☆😀";
}

void TestDayMessage::toWideDigits()
{
    QFETCH(QString, in);
    const std::string out = ToWideDigits(in.toStdString());
    QTEST(QString::fromStdString(out), "out");
    // Compared as UTF-16, where a narrow and a wide digit are one unit each; in UTF-8 the wide one
    // takes three bytes instead of one, so the std::string sizes would differ.
    QCOMPARE(QString::fromStdString(out).size(), in.size()); // same length in characters
}

void TestDayMessage::compose_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<bool>("hasScheduleText");

    const QString showToday = "[Option Seting]\nShowToday=1\n";
    // An entry is two flag digits, a space, then the comment: "01 会議 10時" shows from its fourth
    // character on. The 10 stays narrow, as the panel widens the digits of a date but not those of
    // a comment.
    QTest::newRow("comment, digits unchanged")
        << "[Month5]\n1=01 会議 10時\n" << QDate(1997, 5, 1) << "会議 10時" << true;
    const QString userRule = "[Option Seting]\nNationalHoliday=0\n"; // 6 May 2024 is a national one too
    // 5 May 2024 is a Sunday and its first flag is 1, which makes the Monday after it a substitute
    // holiday. With the national holidays off, the note can come from the user's entry alone.
    QTest::newRow("Monday after a holiday Sunday")
        << userRule + "[Month5]\n5=10 こどもの日\n" << QDate(2024, 5, 6) << "振替休日" << true;
    QTest::newRow("comment over the substitute holiday")
        << "[Month5]\n5=10 こどもの日\n6=00 休み\n" << QDate(2024, 5, 6) << "休み" << true;
    // 1 July 2024 is a Monday, so yesterday's entry must be looked up as day 30 in the Month6
    // section, not in July's.
    QTest::newRow("Sunday of the month before")
        << "[Month6]\n30=10 x\n" << QDate(2024, 7, 1) << "振替休日" << true;
    // The same Sunday with flags 01: the second flag does not make a holiday, so Monday stays
    // empty.
    QTest::newRow("a marked Sunday is no holiday")
        << userRule + "[Month5]\n5=01 x\n" << QDate(2024, 5, 6) << "" << false;
    // The day before is flagged as a holiday but is a Monday; the user's rule asks for a Sunday.
    QTest::newRow("a Tuesday after a holiday Monday")
        << "[Month5]\n6=10 x\n" << QDate(2024, 5, 7) << "" << false;
    // A bare date leaves hasScheduleText false although the panel has text. The beep table below
    // shows the matching rule: a date alone is silent.
    QTest::newRow("Show Today: Thursday 1 May 1997")
        << showToday << QDate(1997, 5, 1) << "１９９７年０５月０１日  ☆木曜日☆" << false;
    const QString noNational = "[Option Seting]\nShowToday=1\nNationalHoliday=0\n";
    QTest::newRow("Show Today: 1 January, national holidays off")
        << noNational << QDate(2025, 1, 1) << "２０２５年０１月０１日  ☆水曜日☆" << false;
    // The national holidays, on unless switched off: in the substitute note's
    // place, after the comment and before the user's own substitute rule.
    QTest::newRow("national: 元日 over Show Today") << showToday << QDate(2025, 1, 1) << "元日" << true;
    // 3 May 2026 is a Sunday, and the 4th and 5th are holidays themselves, so the substitute day
    // moves on to Wednesday the 6th. The empty profile shows that national holidays are on by
    // default.
    QTest::newRow("national: Wed 6 May 2026") << "" << QDate(2026, 5, 6) << "振替休日" << true;
    QTest::newRow("national: comment first")
        << "[Month5]\n6=01 休み\n" << QDate(2026, 5, 6) << "休み" << true;
    // The user's entry on Sunday the 3rd would give 振替休日 for this Monday, but the day's own
    // national name comes first.
    QTest::newRow("national: name before the user's substitute note")
        << "[Month5]\n3=10 x\n" << QDate(2026, 5, 4) << "みどりの日" << true;
    QTest::newRow("national off: the user's substitute note")
        << "[Option Seting]\nNationalHoliday=0\n[Month5]\n3=10 x\n" << QDate(2026, 5, 4)
        << "振替休日" << true;
    QTest::newRow("national off: nothing on 6 May 2026")
        << "[Option Seting]\nNationalHoliday=0\n" << QDate(2026, 5, 6) << "" << false;
    // The holiday law dates from July 1948, so 3 May of that year has no name yet.
    QTest::newRow("national: nothing before the law")
        << "" << QDate(1948, 5, 3) << "" << false;
    QTest::newRow("Show Today: a Sunday") << showToday << QDate(2024, 12, 22)
                                          << "２０２４年１２月２２日  ☆日曜日☆" << false;
    // The year is padded to four digits, so year 1 reads ０００１.
    QTest::newRow("Show Today: year 1") << showToday << QDate(1, 1, 1)
                                        << "０００１年０１月０１日  ☆月曜日☆" << false;
    QTest::newRow("Show Today gives way to a comment")
        << showToday + "[Month5]\n1=10 祝\n" << QDate(1997, 5, 1) << "祝" << true;
    // showToday ends inside its section, so NationalHoliday=0 appended here still belongs to
    // [Option Seting]. Put after [Month5], it would be a key of that section instead.
    QTest::newRow("Show Today gives way to the substitute holiday")
        << showToday + "NationalHoliday=0\n[Month5]\n5=11 x\n" << QDate(2024, 5, 6) << "振替休日" << true;
    QTest::newRow("nothing, Show Today off") << "" << QDate(1997, 5, 1) << "" << false;
    QTest::newRow("Show Today 0") << "[Option Seting]\nShowToday=0\n" << QDate(1997, 5, 1) << ""
                                  << false;
    // The value is "11 " with its trailing space: the comment would start at the fourth character,
    // so none is left.
    QTest::newRow("a stored value of three characters has no comment")
        << "[Month5]\n1=11 \n" << QDate(1997, 5, 1) << "" << false;
}

void TestDayMessage::compose()
{
    QFETCH(QString, ini);
    QFETCH(QDate, today);
    core::MemoryProfileStore store(cp932(ini.toStdString()));
    const core::FixedClock clock(at(today.year(), today.month(), today.day()));
    const DayMessage msg = ComposeDayMessage(clock, store);
    QTEST(QString::fromStdString(msg.panel), "panel");
    QTEST(msg.hasScheduleText, "hasScheduleText");
    // The title carries the date, whatever the panel shows.
    const QString date = QString::fromStdString(ToWideDigits(
        QString::asprintf("%.4d年%.2d月%.2d日", today.year(), today.month(), today.day())
            .toStdString()));
    // The expected title is built with ToWideDigits too, so a wrong digit would not show here;
    // toWideDigits() covers that against fixed strings. For 1 May 1997 the title begins
    // [１９９７年０５月０１日].
    QCOMPARE(QString::fromStdString(msg.caption), "[" + date + "] スケジュール メッセージ");
}

void TestDayMessage::pointerRule_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<bool>("moved");
    // Window: left 100, top 50, 472 x 63: right edge x = 572, bottom y = 113.
    QTest::newRow("middle") << QPoint(336, 81) << true;
    QTest::newRow("just inside top-left") << QPoint(101, 51) << true;
    // The last point inside, and also what QRect::right() and bottom() return, one less than the
    // edges. The rule must use left + width and top + height, or this row would count as on the
    // edge.
    QTest::newRow("just inside bottom-right") << QPoint(571, 112) << true;
    QTest::newRow("on the left edge") << QPoint(100, 81) << false;
    QTest::newRow("on the top edge") << QPoint(336, 50) << false;
    QTest::newRow("on the right edge") << QPoint(572, 81) << false;
    QTest::newRow("on the bottom edge") << QPoint(336, 113) << false;
    QTest::newRow("outside left") << QPoint(20, 81) << false;
    QTest::newRow("outside below") << QPoint(336, 500) << false;
}

void TestDayMessage::pointerRule()
{
    QFETCH(QPoint, pointer);
    QFETCH(bool, moved);
    // An empty result means the pointer stays where it is.
    const auto to = PointerOutOfTheWay(QRect(100, 50, 472, 63), pointer);
    QCOMPARE(to.has_value(), moved);
    // The target is the window's top-right corner, 100 + 472 = 572. That lies on the edge, which
    // counts as outside, so applying the rule again moves nothing.
    if (moved)
        QCOMPARE(*to, QPoint(572, 50));
}

void TestDayMessage::nothingToShowOpensNoWindow()
{
    // The beep is on and tomorrow has an entry, so a look at the wrong day would open a window and
    // ring.
    ProfileFile file("[Option Seting]\nMessageBeep=1\nShowToday=0\n[Month5]\n2=11 tomorrow\n");
    // A point the window would cover if it opened, so that a needless move of the pointer would
    // show.
    const QPoint inside = centred({472, 63}).center();
    platform::SetCursorPos(inside);
    int beeps = 0;
    // Set to close: should a window open after all, the test fails soon instead of waiting out the
    // 60000 ms below.
    Watcher watcher(true);
    const Seen &seen = watcher.seen;
    QElapsedTimer elapsed;
    elapsed.start();
    ShowDayMessage(core::FixedClock(at(1997, 5, 1)), file.path,
                   {60000, [&beeps] { ++beeps; }});
    QVERIFY(elapsed.elapsed() < 1000);
    // Nothing was left to open later: no window now, nor after the watcher
    // has looked twice more (so the events posted so far have run).
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TDayMessageForm *>(w));
    const int looked = seen.looks;
    QTRY_VERIFY(seen.looks >= looked + 2);
    QCOMPARE(seen.windows, 0);
    QCOMPARE(beeps, 0);
    QCOMPARE(platform::CursorPos(), inside); // no window, so nothing to get out of the way of
}

void TestDayMessage::windowShowsAndClosesItself()
{
    ProfileFile file("[Month5]\n1=01 定例会議\n");
    int beeps = 0;
    Watcher watcher(false);
    const Seen &seen = watcher.seen;
    QElapsedTimer elapsed;
    elapsed.start();
    ShowDayMessage(core::FixedClock(at(1997, 5, 1)), file.path, {300, [&beeps] { ++beeps; }});
    const qint64 took = elapsed.elapsed();

    QCOMPARE(seen.windows, 1);
    QCOMPARE(seen.panel, QString::fromUtf8("定例会議"));
    QCOMPARE(seen.title, QString::fromUtf8("[１９９７年０５月０１日] スケジュール メッセージ"));
    QVERIFY(seen.onTop);
    QVERIFY(seen.modal);
    QCOMPARE(seen.client, QSize(472, 63));
    // The outer size with the frame is what gets centred; centring the client area would put the
    // window too low by part of its title bar.
    QCOMPARE(seen.frame.topLeft(), centred(seen.frame.size()).topLeft());
    QCOMPARE(seen.timerInterval, 300);
    // Ten milliseconds of slack below the 300 asked for.
    QVERIFY2(took >= 290, qPrintable(QString::number(took)));
    QCOMPARE(beeps, 0); // Message Beep is off
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TDayMessageForm *>(w)); // destroyed before returning
}

void TestDayMessage::beep_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("beeps");
    // ShowToday is on in both profiles, so the row with nothing but a date opens a window too;
    // beep() expects one window in every row.
    const QString on = "[Option Seting]\nMessageBeep=1\nShowToday=1\n";
    const QString off = "[Option Seting]\nMessageBeep=0\nShowToday=1\n";
    QTest::newRow("comment, beep on") << on + "[Month5]\n1=01 x\n" << QDate(1997, 5, 1) << 1;
    QTest::newRow("comment, beep off") << off + "[Month5]\n1=01 x\n" << QDate(1997, 5, 1) << 0;
    QTest::newRow("substitute holiday, beep on")
        << on + "NationalHoliday=0\n[Month5]\n5=10 x\n" << QDate(2024, 5, 6) << 1;
    QTest::newRow("substitute holiday, beep off")
        << off + "NationalHoliday=0\n[Month5]\n5=10 x\n" << QDate(2024, 5, 6) << 0;
    QTest::newRow("national holiday, beep on") << on << QDate(2026, 5, 6) << 1;
    QTest::newRow("national holiday, beep off") << off << QDate(2026, 5, 6) << 0;
    QTest::newRow("date only, beep on: never") << on << QDate(1997, 5, 1) << 0;
    // Any value but 0 switches the beep on, negative ones included.
    QTest::newRow("beep any non-zero")
        << "[Option Seting]\nMessageBeep=-7\n[Month5]\n1=01 x\n" << QDate(1997, 5, 1) << 1;
}

void TestDayMessage::beep()
{
    QFETCH(QString, ini);
    QFETCH(QDate, today);
    ProfileFile file(ini.toStdString());
    int beeps = 0;
    bool beepWhileShown = false;
    Watcher watcher(false);
    const Seen &seen = watcher.seen;
    ShowDayMessage(core::FixedClock(at(today.year(), today.month(), today.day())), file.path,
                   {50, [&] {
                        // Runs at the moment of the beep, so it can tell whether the window was
                        // already visible then.
                        ++beeps;
                        for (QWidget *w : QApplication::topLevelWidgets())
                            if (qobject_cast<TDayMessageForm *>(w) && w->isVisible())
                                beepWhileShown = true;
                    }});
    QCOMPARE(seen.windows, 1);
    QTEST(beeps, "beeps");
    if (beeps)
        QVERIFY(beepWhileShown); // the beep comes as the window opens
}

// Opened from inside the event loop (the clock tick), the window is up and
// modal when the call returns; the close is told once, when it has closed.
void TestDayMessage::openReturnsAtOnceAndTellsTheClose()
{
    ProfileFile file("[Month5]\n1=01 定例会議\n");
    int closes = 0;
    OpenDayMessage(core::FixedClock(at(1997, 5, 1)), file.path, {300, [] {}}, [&closes] { ++closes; });
    TDayMessageForm *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *f = qobject_cast<TDayMessageForm *>(w))
            form = f;
    QVERIFY(form);
    QVERIFY(form->isVisible());
    QCOMPARE(form->Panel2->text(), QString::fromUtf8("定例会議"));
    // No event loop has run since OpenDayMessage, so the window was made modal within the call
    // itself.
    QCOMPARE(QApplication::activeModalWidget(), form);
    QCOMPARE(closes, 0);
    // The form is destroyed after closing, so from here on this pointer is asked and the raw one
    // is left alone.
    QPointer<TDayMessageForm> gone(form);
    QTRY_COMPARE_WITH_TIMEOUT(closes, 1, 3000);
    QTRY_VERIFY(gone.isNull()); // and the window goes
    // What its going posted has run by the time a call posted after it runs.
    bool later = false;
    QTimer::singleShot(0, [&later] { later = true; });
    QTRY_VERIFY(later);
    QCOMPARE(closes, 1);
}

void TestDayMessage::openWithNothingToTellClosesAtOnce()
{
    ProfileFile file("[Option Seting]\nShowToday=0\n");
    int closes = 0;
    OpenDayMessage(core::FixedClock(at(1997, 5, 1)), file.path, {300, [] {}}, [&closes] { ++closes; });
    // Checked with no event loop run in between: with nothing to show, the callback runs before
    // OpenDayMessage returns, so a caller must be ready for it during the call.
    QCOMPARE(closes, 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<TDayMessageForm *>(w));
}

void TestDayMessage::realIntervalIsFiveSeconds()
{
    core::MemoryProfileStore store(cp932("[Month5]\n1=01 x\n"));
    const core::FixedClock clock(at(1997, 5, 1));
    TDayMessageForm form(clock, store); // the options a real call gets; Message Beep is off
    QVERIFY(!form.Timer1->isActive()); // starts only when shown
    form.show();
    QCOMPARE(form.Timer1->interval(), 5000);
    QVERIFY(form.Timer1->isActive());
    QVERIFY(form.Timer1->isSingleShot());
    // Qt lets a coarse timer be off by up to 5 percent, which is 250 ms of these 5000.
    QCOMPARE(form.Timer1->timerType(), Qt::PreciseTimer); // never early
    form.close();
}

void TestDayMessage::closedEarlyByTheUser()
{
    ProfileFile file("[Month5]\n1=01 x\n");
    Watcher watcher(true);
    const Seen &seen = watcher.seen;
    QElapsedTimer elapsed;
    elapsed.start();
    ShowDayMessage(core::FixedClock(at(1997, 5, 1)), file.path, {60000, [] {}});
    QCOMPARE(seen.windows, 1);
    // Far below the 60000 ms of the timer, so it was the close that ended the showing.
    QVERIFY(elapsed.elapsed() < 10000);
}

void TestDayMessage::keysDoNotCloseIt()
{
    // Only the timer and the close button end a showing.
    core::MemoryProfileStore store(cp932("[Month5]\n1=01 x\n"));
    const core::FixedClock clock(at(1997, 5, 1));
    TDayMessageForm form(clock, store, {60000, [] {}});
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The keys that end an ordinary Qt dialog, by rejecting it or pressing its default button. The
    // long interval keeps the timer from closing the window meanwhile.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(&form, key);
    QVERIFY(form.isVisible());
    form.close();
}

void TestDayMessage::pointerMovedByTheWindow_data()
{
    QTest::addColumn<QPoint>("offset"); // from the window's top-left
    QTest::addColumn<bool>("moved");
    // Half of 472 x 63, cut down; with the frame around it the point still lies well inside.
    QTest::newRow("centre of the screen") << QPoint(236, 31) << true;
    QTest::newRow("just inside the frame's top-left") << QPoint(1, 1) << true;
    QTest::newRow("on the frame's left edge") << QPoint(0, 31) << false;
    QTest::newRow("on its top edge") << QPoint(236, 0) << false;
    QTest::newRow("far away") << QPoint(-150, -150) << false;
}

void TestDayMessage::pointerMovedByTheWindow()
{
    QFETCH(QPoint, offset);
    QFETCH(bool, moved);
    core::MemoryProfileStore store(cp932("[Month5]\n1=01 x\n"));
    const core::FixedClock clock(at(1997, 5, 1));
    // The outer rectangle a shown window takes, frame included.
    QRect outer;
    {
        platform::SetCursorPos(QPoint(0, 0));
        // The frame's size is up to the desktop and known once a window is shown, so a first
        // window is measured. It is destroyed at the end of this block, before the one under test
        // opens.
        TDayMessageForm probe(clock, store, {5000, [] {}});
        probe.show();
        QVERIFY(QTest::qWaitForWindowExposed(&probe));
        // Until the frame is reported both sizes are equal; measured sooner, outer would lack the
        // frame and the edge rows would test the wrong points.
        QTRY_VERIFY(probe.frameGeometry().size() != probe.size());
        outer = probe.frameGeometry();
    }
    QCOMPARE(outer.topLeft(), centred(outer.size()).topLeft());
    const QPoint start = outer.topLeft() + offset;
    platform::SetCursorPos(start);
    // Makes sure the pointer really went there; otherwise the rows that expect no move would prove
    // nothing.
    QCOMPARE(platform::CursorPos(), start);
    TDayMessageForm form(clock, store, {5000, [] {}});
    QCOMPARE(platform::CursorPos(), start); // nothing moves before the window opens
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QPoint corner(outer.x() + outer.width(), outer.y());
    // The form looks at the pointer some time after it is shown. Without this wait, a row that
    // expects no move could pass before the rule was applied.
    QTRY_VERIFY(form.pointerLookedAt());
    QCOMPARE(platform::CursorPos(), moved ? corner : start);
    form.close();
}

void TestDayMessage::panelLook()
{
    core::MemoryProfileStore store(cp932("[Month5]\n1=01 一行のコメント\n"));
    const core::FixedClock clock(at(1997, 5, 1));
    TDayMessageForm form(clock, store, {50, [] {}});
    // Leaves 12 of the 472 pixels free at the left and 13 at the right (12 + 447 = 459), and 2
    // above and 1 below.
    QCOMPARE(form.Panel2->geometry(), QRect(12, 2, 447, 60));
    QCOMPARE(form.Panel2->palette().color(QPalette::Window), QColor(0, 255, 64));
    QCOMPARE(form.Panel2->palette().color(QPalette::WindowText), QColor(Qt::red));
    QVERIFY(form.Panel2->font().bold());
    QVERIFY(!form.Panel2->wordWrap());
    QCOMPARE(form.Panel2->alignment(), Qt::AlignCenter);
    QCOMPARE(form.Panel2->frameShadow(), QFrame::Sunken);
    QCOMPARE(form.Panel2->lineWidth(), 2);

    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QImage image = form.Panel2->grab().toImage();
    // Inside the bevel, away from the centred text: the panel's green.
    QCOMPARE(image.pixelColor(6, 6), QColor(0, 255, 64));
    // A lowered bevel: dark at the top-left, light at the bottom-right.
    const QColor topLeft = image.pixelColor(0, 0);
    const QColor bottomRight = image.pixelColor(image.width() - 1, image.height() - 1);
    QVERIFY2(topLeft.lightness() < bottomRight.lightness(),
             qPrintable(topLeft.name() + " " + bottomRight.name()));
    // Some red text is drawn in the middle row.
    bool red = false;
    for (int x = 0; x < image.width() && !red; ++x) {
        const QColor c = image.pixelColor(x, image.height() / 2);
        // Asks for nearly pure red: a half blend of red with the panel's green, about (128, 128,
        // 32), is a smoothed letter edge and does not count.
        red = c.red() > 200 && c.green() < 100;
    }
    QVERIFY(red);
    form.close();
}

// Supplies main() with an application object, which must exist before any widget is made.
QTEST_MAIN(TestDayMessage)
#include "tst_daymessage.moc"
