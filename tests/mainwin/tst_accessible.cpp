// SPDX-License-Identifier: MIT
// What a screen reader finds in the main window, asked through QAccessible:
// the face as a table of named day cells, the buttons, the date and clock.

#include <QAccessible>
#include <QPushButton>
#include <QtTest>

#include "formfixture.h"
#include "mainwin/dayface.h"

using namespace ondrel;
using ondrel::test::FormFixture;
using ondrel::test::StartedProfile;

// Builds the main window on an in-memory profile and a hand-set clock, then reads roles, names,
// states and table structure back through Qt's accessibility interfaces. The face's children are
// addressed by cell number, so the tests that start from a day of the month first turn it into a
// cell with cellOf(). Every test makes its own FormFixture and must call create() before asking
// for the face, a label or the clock, because the form is null until then.
class TestAccessible : public QObject {
    Q_OBJECT
private slots:
    void faceIsATableOfCells();
    void cellNames_data();
    void cellNames();
    void selectedDayIsSelectedAndFocused();
    void buttonsDateAndClock();
    void mainWindowIsAFrame();
};

void TestAccessible::faceIsATableOfCells()
{
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, true));
    f.create();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(f.face());
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Table);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("2026年5月"));
    QCOMPARE(face->childCount(), 42);
    QAccessibleTableInterface *table = face->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 6);
    QCOMPARE(table->columnCount(), 7);
    QCOMPARE(table->columnDescription(0), QStringLiteral("日曜日"));
    QCOMPARE(table->columnDescription(6), QStringLiteral("土曜日"));

    // Row 1, column 3: Wednesday 6 May; one object for one cell.
    QAccessibleInterface *cell = table->cellAt(1, 3);
    QVERIFY(cell);
    // Children are numbered row by row with seven to a row. 1 May 2026 is a Friday, so the 1st is
    // in cell 5 and the 6th in cell 10, which is 1 * 7 + 3. The comparison is of pointers: both
    // routes must give the same object.
    QCOMPARE(cell, face->child(10));
    QCOMPARE(face->indexOfChild(cell), 10);
    QCOMPARE(cell->role(), QAccessible::Cell);
    QCOMPARE(cell->parent(), face);
    QAccessibleTableCellInterface *c = cell->tableCellInterface();
    QVERIFY(c);
    QCOMPARE(c->rowIndex(), 1);
    QCOMPARE(c->columnIndex(), 3);
    QCOMPARE(c->table(), face);
    // Where it is on the screen, and found there again.
    const QRect r = cell->rect();
    // Only the sizes are compared, because rect() is in screen coordinates and frameRect() in
    // those of the face.
    QCOMPARE(r.size(), f.face()->frameRect(10).size());
    QCOMPARE(face->childAt(r.center().x(), r.center().y()), cell);

    // Paging renames the table and its cells.
    f.form->datebtn3Click();
    // The face and table pointers were obtained before paging and are used again here, so they
    // have to stay valid and follow the new month. 1 June 2026 is a Monday, hence row 0, column 1.
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("2026年6月"));
    QCOMPARE(table->cellAt(0, 1)->text(QAccessible::Name), QStringLiteral("6月1日 月曜日"));
}

void TestAccessible::cellNames_data()
{
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("day"); // of May 2026
    QTest::addColumn<QString>("name");
    // 3 May 2026 is a holiday on a Sunday, and the 4th and 5th are holidays themselves, so the
    // substitute falls on the 6th.
    QTest::newRow("substitute holiday") << QString() << 6 << "5月6日 水曜日 振替休日";
    QTest::newRow("ordinary day") << QString() << 7 << "5月7日 木曜日";
    // The leading 01 puts the mark at the end of the name, after holiday and comment; the 00 in
    // the Saturday row leaves it out.
    QTest::newRow("holiday, comment and mark")
        << "[Month5]\r\n5=01 picnic\r\n" << 5 << "5月5日 火曜日 こどもの日 picnic マーク";
    QTest::newRow("mark without comment") << "[Month5]\r\n8=01 \r\n" << 8 << "5月8日 金曜日 マーク";
    QTest::newRow("comment on a Saturday") << "[Month5]\r\n9=00 dentist\r\n" << 9 << "5月9日 土曜日 dentist";
}

void TestAccessible::cellNames()
{
    QFETCH(QString, entries);
    QFETCH(int, day);
    // Holidays are switched on for the rows that expect a holiday name. The entries go after the
    // option section, so each non-empty one brings its own section header.
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, true) + entries.toStdString());
    f.create();
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(f.face());
    QTEST(face->child(f.cellOf(day))->text(QAccessible::Name), "name");
    // Cells outside the month have no name and cannot be selected.
    QCOMPARE(face->child(0)->text(QAccessible::Name), QString());
    // Cell 0 comes before the 1st, which is in cell 5.
    QVERIFY(!face->child(0)->state().selectable);
}

void TestAccessible::selectedDayIsSelectedAndFocused()
{
    FormFixture f({2026, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    // A widget has keyboard focus only in the active window, so the focused states below need this
    // and the wait.
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(f.face());
    QAccessibleTableInterface *table = face->tableInterface();
    QAccessibleInterface *selected = face->child(f.cellOf(15));
    // From the start the focus is on the selected day, not on a header.
    QVERIFY(selected->state().selected);
    QVERIFY(selected->state().focused);
    QCOMPARE(table->selectedCellCount(), 1);
    // value(0) gives null for an empty list, so a missing selection fails the comparison instead
    // of reading out of range.
    QCOMPARE(table->selectedCells().value(0), selected);
    QCOMPARE(face->focusChild(), selected);

    // The key goes to whichever widget holds the focus, which also proves that the arrow keys work
    // without a click on the face first.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QAccessibleInterface *next = face->child(f.cellOf(16));
    QVERIFY(next->state().selected);
    QVERIFY(next->state().focused);
    QVERIFY(!selected->state().selected);
    QVERIFY(!selected->state().focused);
    QCOMPARE(face->focusChild(), next);

    // Paging by its buttons and 現在 leave the focus on the day, too.
    for (const char *button : {"datebtn3", "datebtn2"}) {
        QTest::mouseClick(form.findChild<QPushButton *>(button), Qt::LeftButton);
        // The cell is looked up again after each click, since another month can put the selected
        // day in a different cell.
        QAccessibleInterface *day = face->child(f.face()->selectedCell());
        QVERIFY2(day && day->state().focused, button);
        QCOMPARE(face->focusChild(), day);
    }
}

void TestAccessible::mainWindowIsAFrame()
{
    FormFixture f({2026, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), form.windowTitle());
    // indexOfChild() returns -1 for an object that is not a child.
    QVERIFY(window->indexOfChild(QAccessible::queryAccessibleInterface(f.face())) >= 0);
}

void TestAccessible::buttonsDateAndClock()
{
    // Single-digit hour, minute and second show the zero padding: 9, 5, 7 must read 09, 05, 07.
    // The date label pads its month too, unlike the face's name.
    FormFixture f({2026, 5, 15, 9, 5, 7});
    TCalendarForm &form = f.create();
    const QStringList captions = {"前年", "前月", "現在", "次月", "次年"};
    // The index ties datebtn0 to datebtn4 to the captions, so the list must keep the buttons'
    // numbering.
    for (int i = 0; i < 5; ++i) {
        QAccessibleInterface *b =
            QAccessible::queryAccessibleInterface(form.findChild<QWidget *>(QStringLiteral("datebtn%1").arg(i)));
        QCOMPARE(b->role(), QAccessible::Button);
        QCOMPARE(b->text(QAccessible::Name), captions[i]);
    }
    QAccessibleInterface *date = QAccessible::queryAccessibleInterface(f.label(QStringLiteral("datep")));
    QCOMPARE(date->role(), QAccessible::StaticText);
    QCOMPARE(date->text(QAccessible::Name), QStringLiteral("2026年05月15日"));
    QVERIFY(!date->text(QAccessible::Description).isEmpty());
    QAccessibleInterface *clock = QAccessible::queryAccessibleInterface(f.timeLabel());
    QCOMPARE(clock->role(), QAccessible::StaticText);
    QCOMPARE(clock->text(QAccessible::Name), QStringLiteral("09時05分07秒"));
    QVERIFY(!clock->text(QAccessible::Description).isEmpty());
}

QTEST_MAIN(TestAccessible)
#include "tst_accessible.moc"
