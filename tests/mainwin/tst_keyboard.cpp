// SPDX-License-Identifier: MIT
// The main window by keyboard: the selected day, paging, today, the editor,
// whichever control has the focus, and the focus frame of the selected day.

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "dialogs/schedule.h"
#include "formfixture.h"
#include "mainwin/dayface.h"

using namespace ondrel;
using ondrel::test::FormFixture;
using ondrel::test::OnModal;

namespace {

// keys: space-separated Left Right Up Down PgUp PgDn Home, "C-" for Ctrl.
void Press(QWidget *target, const QString &keys)
{
    // Empty parts are skipped, so an empty string presses nothing; the keypad Enter row relies on
    // that.
    for (const QString &k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        QString name = k;
        // "C-PgUp" becomes Ctrl with the name PgUp; the two characters of the prefix are cut
        // before the lookup.
        if (name.startsWith(QLatin1String("C-"))) {
            mods = Qt::ControlModifier;
            name = name.mid(2);
        }
        const Qt::Key key = name == "Left"   ? Qt::Key_Left
                            : name == "Right" ? Qt::Key_Right
                            : name == "Up"    ? Qt::Key_Up
                            : name == "Down"  ? Qt::Key_Down
                            : name == "PgUp"  ? Qt::Key_PageUp
                            : name == "PgDn"  ? Qt::Key_PageDown
                            : name == "Home"  ? Qt::Key_Home
                                              : Qt::Key_unknown;
        // On an unknown name this records a failure and leaves Press only. The calling test goes
        // on with the keys sent so far.
        QVERIFY2(key != Qt::Key_unknown, qPrintable(k));
        // To whatever has the focus now, as the keyboard sends it.
        QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        // The receiver is looked up again for each key because a key can move the focus: starting
        // on weekp0, it ends on dayface.
        QTest::keyClick(to, key, mods);
    }
}

QString DateLabel(const FormFixture &f) { return f.label(QStringLiteral("datep"))->text(); }

} // namespace

// Each slot builds its own fixture with a fixed clock, so today is known. The window is activated
// before the keys, because QApplication::focusWidget() is null while no window of the application
// is active, and Press would then fall back to the form.
class TestKeyboard : public QObject {
    Q_OBJECT
private slots:
    void keysMoveAndPage_data();
    void keysMoveAndPage();
    void homeReturnsToToday();
    void spaceStillPressesAFocusedButton();
    void returnOpensTheEditorOnTheSelectedDay_data();
    void returnOpensTheEditorOnTheSelectedDay();
    void focusFrameWhileTheKeyboardIsInUse();
    void tabReachesTheFace();
};

void TestKeyboard::keysMoveAndPage_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("focus"); // the control that has the focus before the keys
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("date"); // the date label afterwards
    const QDate may15(2024, 5, 15);
    // The same six moves from three places. A push button has its own use for the arrow keys,
    // moving the focus among buttons, so datebtn3 shows that the calendar gets them first.
    for (const char *focus : {"weekp0", "datebtn3", "dayface"}) {
        const QByteArray f(focus);
        QTest::newRow(f + ": Right") << may15 << focus << "Right" << "2024年05月16日";
        QTest::newRow(f + ": Left") << may15 << focus << "Left" << "2024年05月14日";
        QTest::newRow(f + ": Up a week") << may15 << focus << "Up" << "2024年05月08日";
        QTest::newRow(f + ": Down a week") << may15 << focus << "Down" << "2024年05月22日";
        QTest::newRow(f + ": PgDn keeps the day") << may15 << focus << "PgDn" << "2024年06月15日";
        QTest::newRow(f + ": Ctrl+PgUp a year") << may15 << focus << "C-PgUp" << "2023年05月15日";
    }
    QTest::newRow("Left past the 1st: April's last") << QDate(2024, 5, 1) << "weekp0" << "Left"
                                                     << "2024年04月30日";
    // 3 - 7 = -4, counted back from April's 30 days, is the 26th. In the next row 29 + 7 = 36,
    // less May's 31 days, is 5 June.
    QTest::newRow("Up from the 3rd into April") << QDate(2024, 5, 3) << "weekp0" << "Up" << "2024年04月26日";
    QTest::newRow("Down from the 29th into June") << QDate(2024, 5, 29) << "weekp0" << "Down"
                                                  << "2024年06月05日";
    // The calendar is a ring from year 1 to year 9999: a step past either end lands on the other,
    // as the next row shows backwards.
    QTest::newRow("Right past 31 Dec 9999 wraps as 次月") << QDate(9999, 12, 31) << "weekp0" << "Right"
                                                        << "0001年01月01日";
    QTest::newRow("Left before 1 Jan of year 1") << QDate(1, 1, 1) << "weekp0" << "Left"
                                                 << "9999年12月31日";
    // Goes to April 2024, April 2025, then May 2025; the 15th exists in each, so the day never
    // changes.
    QTest::newRow("PgUp, Ctrl+PgDn, PgDn") << may15 << "weekp0" << "PgUp C-PgDn PgDn" << "2025年05月15日";
    // Paging from a 31st leaves the day past February's end; a move starts at its last day.
    QTest::newRow("31 Jan, PgDn, Right") << QDate(2023, 1, 31) << "weekp0" << "PgDn Right" << "2023年03月01日";
    // February 2023 has 28 days, so the move starts at 28 although the day is still 31: Left gives
    // the 27th, and Right in the row above gives 1 March.
    QTest::newRow("31 Jan, PgDn, Left") << QDate(2023, 1, 31) << "weekp0" << "PgDn Left" << "2023年02月27日";
}

// The fixture's clock is set to the row's day at 09:00, and the form is expected to open with that
// day selected. Besides the label, the test checks that the page, the selected cell and the focus
// agree with it.
void TestKeyboard::keysMoveAndPage()
{
    QFETCH(QDate, today);
    QFETCH(QString, focus);
    QFETCH(QString, keys);
    QFETCH(QString, date);
    FormFixture f({today.year(), today.month(), today.day(), 9, 0, 0});
    TCalendarForm &form = f.create();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *target = form.findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    Press(&form, keys);
    QCOMPARE(DateLabel(f), date);
    // The page is the selected day's month, and its cell is the selected one.
    const QDate shown = QDate::fromString(date.left(8), QStringLiteral("yyyy年MM月")); // year 1 too
    // The first 8 characters, such as 2024年05月, hold the year and month; QDate fills in day 1 when
    // it parses them.
    if (shown.isValid())
        QCOMPARE(int(form.Date.ViewMonth), shown.month());
    const int cell = f.face()->selectedCell();
    // After paging alone the day can lie past the month's end, as 31 in February, and no cell has
    // that number. The cell is compared only for a day the month has.
    if (form.Date.ViewDay <= core::DaysInMonth(form.Date.ViewYear, form.Date.ViewMonth))
        QCOMPARE(f.face()->dayOf(cell), int(form.Date.ViewDay));
    // A focused button keeps the focus; otherwise the face takes it.
    QCOMPARE(QApplication::focusWidget()->objectName(),
             focus == QLatin1String("datebtn3") ? focus : QStringLiteral("dayface"));
}

// Home is 現在: back to today's page, today's cell for the blink.
void TestKeyboard::homeReturnsToToday()
{
    FormFixture f({2024, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Two pages on from 15 May is 15 July, and one day back is the 14th. Page and day both differ
    // from today, so Home has to restore both.
    Press(&form, "PgDn PgDn Left");
    QCOMPARE(DateLabel(f), QStringLiteral("2024年07月14日"));
    Press(&form, "Home");
    QCOMPARE(DateLabel(f), QStringLiteral("2024年05月15日"));
    QCOMPARE(form.TodayCell, f.cellOf(15));
    QCOMPARE(f.face()->selectedCell(), f.cellOf(15));
}

// The counterpart of keysMoveAndPage: the calendar takes arrows and paging keys from a focused
// button, but Space must still reach the button and click it.
void TestKeyboard::spaceStillPressesAFocusedButton()
{
    FormFixture f({2024, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *next = form.findChild<QPushButton *>(QStringLiteral("datebtn3"));
    next->setFocus();
    QTest::keyClick(next, Qt::Key_Space);
    QCOMPARE(DateLabel(f), QStringLiteral("2024年06月15日")); // 次月 pressed
}

void TestKeyboard::returnOpensTheEditorOnTheSelectedDay_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("caption"); // the editor's group box
    QTest::newRow("Return after Right") << QDate(2024, 5, 15) << "Right" << int(Qt::Key_Return) << "05月16日";
    // Qt reports the keypad's Enter as Key_Enter, apart from Key_Return, so it needs its own row.
    // No key comes before it, so the editor opens on today.
    QTest::newRow("keypad Enter") << QDate(2024, 5, 15) << "" << int(Qt::Key_Enter) << "05月15日";
    // PgDn leaves day 31 on the February page. The editor must open on a day that exists, the
    // 28th, by the same rule as the moves.
    QTest::newRow("past February's end: its last day") << QDate(2023, 1, 31) << "PgDn"
                                                       << int(Qt::Key_Return) << "02月28日";
}

void TestKeyboard::returnOpensTheEditorOnTheSelectedDay()
{
    QFETCH(QDate, today);
    QFETCH(QString, keys);
    QFETCH(int, key);
    QFETCH(QString, caption);
    FormFixture f({today.year(), today.month(), today.day(), 9, 0, 0});
    TCalendarForm &form = f.create();
    Tscdlopt editor;
    form.setDialogs(nullptr, nullptr, &editor);
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    Press(&form, keys);
    QString seen;
    // Set up before the key press, because the modal editor keeps keyClick from returning until it
    // closes. The lambda therefore has to read the caption, type the comment and press Button1
    // from inside. If no editor opens, seen stays empty and the comparison after the key fails.
    OnModal([&](QWidget *) {
        seen = editor.findChild<QGroupBox *>(QStringLiteral("comment"))->title();
        editor.Edit1->setText(QStringLiteral("keyboard"));
        editor.Button1->click();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(seen, caption);
    // Recorded on that day, and the page redecorated.
    const int day = caption.mid(3, 2).toInt();
    // mid(3, 2) of 05月16日 is 16, the day whose cell must now carry the typed comment as its tool
    // tip.
    QCOMPARE(f.day(f.cellOf(day)).toolTip(), QStringLiteral("keyboard"));
}

// The frame shows from a key on and goes at a mouse press; it is drawn over
// the selected cell only.
void TestKeyboard::focusFrameWhileTheKeyboardIsInUse()
{
    FormFixture f({2024, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    TDayFace *face = f.face();
    const auto look = [&](int day) { return face->grab(face->frameRect(f.cellOf(day))).toImage(); };
    // Reference pictures from before any key, while the 15th is selected but has no frame. The
    // later comparisons need the frame to be the only thing that changes in these cells.
    const QImage plain16 = look(16), plain15 = look(15);
    QVERIFY(!face->focusFrameShown());
    Press(&form, "Right");
    QVERIFY(face->focusFrameShown());
    QCOMPARE(face->selectedCell(), f.cellOf(16));
    QVERIFY(look(16) != plain16);
    // The 15th was selected in its reference picture and is not now, yet it looks the same:
    // without the frame, selection leaves no trace in the cell.
    QCOMPARE(look(15), plain15);
    f.clickDay(f.cellOf(20));
    QVERIFY(!face->focusFrameShown());
    QCOMPARE(face->selectedCell(), f.cellOf(20));
    // The click on the 20th must also repaint the cell that had the frame, or the old frame would
    // stay on the 16th.
    QCOMPARE(look(16), plain16);
}

void TestKeyboard::tabReachesTheFace()
{
    FormFixture f({2024, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.findChild<QWidget *>(QStringLiteral("datebtn0"))->setFocus();
    QStringList order;
    // The name is read before each Tab, so six names come from five moves, and the sixth Tab is
    // sent from the face itself.
    for (int i = 0; i < 6; ++i) {
        order << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QStringList{"datebtn0", "datebtn1", "datebtn2", "datebtn3", "datebtn4", "dayface"}));
    QVERIFY(f.face()->focusFrameShown()); // Tab is keyboard use too
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
