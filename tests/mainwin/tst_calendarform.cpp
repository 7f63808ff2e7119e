// SPDX-License-Identifier: MIT
// The main window's controls, paging and the day handlers, on the real widgets.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QtTest>

#include "controls/bigbevel.h"
#include "dialogs/schedule.h"
#include "formfixture.h"
#include "mainwin/dayface.h"
#include "platform/color.h"

using namespace ondrel;
using ondrel::test::FormFixture;
using ondrel::test::OnModal;

namespace {

// The overloads let the colour checks read alike for the panels, which are widgets with a palette,
// and for the days, which are drawn on one face and are seen through a DayView.
QColor TextColor(const QWidget *w) { return w->palette().color(QPalette::WindowText); }
QColor TextColor(const test::DayView &day) { return day.color(); }

} // namespace

// Each test builds its own FormFixture, giving it a clock time and sometimes profile text, and
// calls create() before it asks for a cell or label. It then drives the form by mouse clicks or
// direct calls and reads the result back from three places: the labels, the face and the form's
// own Date. A slot ending in _data supplies the rows for the slot of the same name, which runs
// once per row with a fresh form.
class TestCalendarForm : public QObject {
    Q_OBJECT
private slots:
    void cellsAreFortyTwoOnTheFace();
    void cellsPaintMarkUnderFrameUnderNumber();
    void formResourceControls();
    void paging_data();
    void paging();
    void pagingKeepsViewDay();
    void nowButtonReturnsToToday();
    void clickSelectsDay();
    void clickOnEmptyCellChangesNothing();
    void doubleClickEditsAndRedecorates_data();
    void doubleClickEditsAndRedecorates();
    void doubleClickOnEmptyCellOpensNothing();
    void headerColoursStayFixed();
    void focusedHeaderBuildsNoDocument();
    void decorationReachesTheWidgets();
};

// 42 cells, each a raised frame of two rings around a centred number, a
// mark and a hint, with nothing of the face over the form's other controls.
void TestCalendarForm::cellsAreFortyTwoOnTheFace()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    TDayFace *face = f.face();
    QVERIFY(face);
    QCOMPARE(int(TDayFace::kCells), 42);
    QCOMPARE(face->parentWidget(), &form);
    // Without a filled background, whatever lies beneath the face shows between the cells.
    QVERIFY(!face->autoFillBackground());
    // The face lies over the form's controls, as the run-time cells did.
    const QObjectList &children = form.children();
    // Qt keeps child widgets in stacking order, the topmost last, so a higher index means the face
    // lies above the header panel.
    QVERIFY(children.indexOf(face) > children.indexOf(f.label(QStringLiteral("weekp6"))));
    const core::PageLayout &l = form.pageLayout();
    for (int n = 0; n < 42; ++n) {
        const test::DayView day = f.day(n);
        QCOMPARE(day.frame(), QRect(l.daywaku[n].left, l.daywaku[n].top, l.daywaku[n].width,
                                    l.daywaku[n].height));
        // markRect() is in the face's coordinates and the layout's in the form's, hence the shift
        // by the face's position.
        QCOMPARE(face->markRect(n).translated(face->pos()),
                 QRect(l.dmark[n].left, l.dmark[n].top, l.dmark[n].width, l.dmark[n].height));
        QCOMPARE(day.geometry(), QRect(l.dayp[n].left, l.dayp[n].top, l.dayp[n].width, l.dayp[n].height));
        QCOMPARE(face->cellAt(day.centre()), n);
        QCOMPARE(face->markStyle(n), bsClear);
    }
    QCOMPARE(face->cellAt(face->frameRect(0).topLeft()), -1); // the frame is no number
}

// Painted as the cell's three controls lay: the hatch beneath, the frame's
// rings, the number over the hatch, the wallpaper everywhere else.
void TestCalendarForm::cellsPaintMarkUnderFrameUnderNumber()
{
    // The second digit of an entry is the mark and the first the holiday, so 8=01 hatches 8 May
    // without making it a holiday. 1 May 2024 is a Wednesday in cell 3, which puts the 8th in cell
    // 10 and leaves cell 0 empty.
    FormFixture f({2024, 5, 20, 9, 0, 0}, test::StartedProfile() + "[Month5]\r\n8=01\r\n");
    TCalendarForm &form = f.create();
    form.resize(600, 450);
    QTRY_COMPARE(form.size(), QSize(600, 450));
    // Let events still queued after the resize run first, since the image size and the rectangles
    // below are taken from the face as it then stands.
    QCoreApplication::processEvents();
    TDayFace *face = f.face();
    const int marked = f.cellOf(8), empty = 0;
    QImage image(face->size(), QImage::Format_ARGB32);
    constexpr QRgb kUnder = 0xFF204060;
    image.fill(kUnder);
    // DrawChildren alone leaves out the window background, so a pixel the face does not paint
    // keeps kUnder and stands for the wallpaper.
    face->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    // The expected colours come from the same palette and options as the painting, so the test
    // holds under any desktop theme. rgb() is fully opaque, as the painted pixels are.
    const QRgb light = platform::ToQColor(platform::kBtnHighlight, face->palette()).rgb();
    const QRgb dark = platform::ToQColor(platform::kBtnShadow, face->palette()).rgb();
    const QRgb hatch = platform::ToQColor(form.fontOptions().fontColor4).rgb();
    const QRgb number = platform::ToQColor(face->color(marked)).rgb();
    for (int n : {empty, marked}) {
        const QRect frame = face->frameRect(n);
        // Ring 0 is the outermost pixel line and ring 1 the next one in. Samples are taken halfway
        // along each side, away from the corners where light and dark meet. QRect's right() and
        // bottom() are the last pixel inside, so stepping inwards subtracts the ring.
        for (int ring = 0; ring < 2; ++ring) {
            QCOMPARE(image.pixel(frame.left() + ring, frame.center().y()), light);
            QCOMPARE(image.pixel(frame.center().x(), frame.top() + ring), light);
            QCOMPARE(image.pixel(frame.right() - ring, frame.center().y()), dark);
            QCOMPARE(image.pixel(frame.center().x(), frame.bottom() - ring), dark);
        }
    }
    // The empty cell: the wallpaper inside its rings.
    const QRect inner = face->markRect(empty);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            QCOMPARE(image.pixel(x, y), kUnder);
    // The marked cell: hatch and wallpaper, and the number's own colour
    // where the number covers the hatch.
    int hatched = 0, numbered = 0;
    // Only exact colours are counted, as pixels blended at a glyph's edge match neither. That is
    // why the checks below ask for more than zero and not for a total.
    const QRect mark = face->markRect(marked);
    for (int y = mark.top(); y <= mark.bottom(); ++y)
        for (int x = mark.left(); x <= mark.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            hatched += p == hatch;
            numbered += p == number;
        }
    QVERIFY(hatched > 0);
    QVERIFY(numbered > 0);
    // The number's centre must lie within the scanned rectangle, or the count of number pixels
    // would say nothing about number over hatch.
    QVERIFY(!face->numberRect(marked).isEmpty() && mark.contains(face->numberRect(marked).center()));
}

void TestCalendarForm::formResourceControls()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    QCOMPARE(form.windowTitle(), QStringLiteral("Ondrel"));
    QVERIFY(form.findChildren<QScrollBar *>().isEmpty());
    for (const char *name : {"datep", "timep"})
        QVERIFY(!form.findChild<QWidget *>(QString::fromLatin1(name))->autoFillBackground());
    const QStringList captions = {QStringLiteral("前年"), QStringLiteral("前月"), QStringLiteral("現在"),
                                  QStringLiteral("次月"), QStringLiteral("次年")};
    // The button index used throughout these tests: 0 previous year, 1 previous month, 2 now, 3
    // next month, 4 next year.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(form.findChild<QPushButton *>(QStringLiteral("datebtn%1").arg(i))->text(), captions[i]);
    const QString weekdays = QStringLiteral("日月火水木金土");
    for (int i = 0; i < 7; ++i) {
        QLabel *panel = f.label(QStringLiteral("weekp%1").arg(i));
        // Panel 0 is Sunday, so a weekday's panel number is also its column in the grid of cells.
        QCOMPARE(panel->text(), weekdays.mid(i, 1));
        QVERIFY(panel->autoFillBackground()); // opaque face
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
    }
    auto *timer = form.findChild<QTimer *>(QStringLiteral("Timer1"));
    QCOMPARE(timer->interval(), 1000);
}

// Years form a ring from 1 to 9999, and a month step carries into it: one month back from January
// of year 1 is December 9999.
void TestCalendarForm::paging_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("toYear");
    QTest::addColumn<int>("toMonth");
    // Counted from Sunday as 0: 1 June 2024 is a Saturday, so its row expects cell 6 and cells 0
    // to 5 blank.
    QTest::addColumn<int>("cellOfFirst"); // the weekday of the 1st on the new page
    QTest::newRow("前年 from May 2024") << 2024 << 5 << 0 << 2023 << 5 << 1;
    QTest::newRow("前月 from May 2024") << 2024 << 5 << 1 << 2024 << 4 << 1;
    QTest::newRow("次月 from May 2024") << 2024 << 5 << 3 << 2024 << 6 << 6;
    QTest::newRow("次年 from May 2024") << 2024 << 5 << 4 << 2025 << 5 << 4;
    QTest::newRow("前年 on year 1 wraps") << 1 << 1 << 0 << 9999 << 1 << 5;
    QTest::newRow("次年 on 9999 wraps") << 9999 << 1 << 4 << 1 << 1 << 1;
    QTest::newRow("前月 on January of year 1") << 1 << 1 << 1 << 9999 << 12 << 3;
    QTest::newRow("次月 on December 9999") << 9999 << 12 << 3 << 1 << 1 << 1;
}

void TestCalendarForm::paging()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, button);
    QFETCH(int, toYear);
    QFETCH(int, toMonth);
    QFETCH(int, cellOfFirst);
    // The clock supplies the starting page, and its day, 10, must survive every step.
    FormFixture f({year, month, 10, 12, 0, 0});
    TCalendarForm &form = f.create();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("datebtn%1").arg(button)),
                      Qt::LeftButton);
    QCOMPARE(int(form.Date.ViewYear), toYear);
    QCOMPARE(int(form.Date.ViewMonth), toMonth);
    QCOMPARE(int(form.Date.ViewDay), 10);
    // The year is padded to four digits and the month to two, so the wrap to year 1 reads
    // 0001年01月10日.
    QCOMPARE(f.label(QStringLiteral("datep"))->text(),
             QStringLiteral("%1年%2月10日").arg(toYear, 4, 10, QLatin1Char('0')).arg(toMonth, 2, 10, QLatin1Char('0')));
    QCOMPARE(f.cellOf(1), cellOfFirst);
    for (int n = 0; n < cellOfFirst; ++n)
        QVERIFY(f.day(n).text().isEmpty());
    QCOMPARE(form.TodayCell, 0); // paging never moves today
    // The focus leaves the button for the day it paged to.
    QCOMPARE(form.focusWidget(), f.face());
}

// The viewed day is carried over as it is, not clamped to the new month's length. From 31 January
// the label reads 31 February, while the grid shows only the days that exist.
void TestCalendarForm::pagingKeepsViewDay()
{
    FormFixture f({2023, 1, 31, 8, 0, 0});
    TCalendarForm &form = f.create();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("datebtn3")), Qt::LeftButton);
    QCOMPARE(f.label(QStringLiteral("datep"))->text(), QStringLiteral("2023年02月31日"));
    // 1 February 2023 is a Wednesday, cell 3, so the 28th is in cell 30 and cell 31 must be blank.
    QCOMPARE(f.cellOf(28), 3 + 27);
    QVERIFY(f.day(31).text().isEmpty());
}

void TestCalendarForm::nowButtonReturnsToToday()
{
    FormFixture f({2024, 5, 15, 9, 5, 3});
    TCalendarForm &form = f.create();
    // A year forward and a month back lead to April 2025, so the way back has to restore both year
    // and month.
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("datebtn4")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("datebtn1")), Qt::LeftButton);
    QCOMPARE(int(form.Date.ViewYear), 2025);
    // The clock moves on by a day and a second before the click, so the labels prove that the
    // button reads the time anew and does not return to the date the form started with.
    f.clock.set({2024, 5, 16, 9, 5, 4});
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("datebtn2")), Qt::LeftButton);
    QCOMPARE(int(form.Date.ViewYear), 2024);
    QCOMPARE(int(form.Date.ViewMonth), 5);
    QCOMPARE(f.label(QStringLiteral("datep"))->text(), QStringLiteral("2024年05月16日"));
    QCOMPARE(f.timeLabel()->text(), QStringLiteral("09時05分04秒"));
    // Cell 3 holds the 1st, and the 16th is 15 cells further on: cell 18. In the paging and click
    // tests TodayCell stays 0.
    QCOMPARE(form.TodayCell, 3 + 15); // 1 May 2024 is a Wednesday
}

// A left click moves the viewed day and the date label but leaves TodayCell alone.
void TestCalendarForm::clickSelectsDay()
{
    FormFixture f({2024, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    const int cell = f.cellOf(17);
    f.clickDay(cell);
    QCOMPARE(int(form.Date.ViewDay), 17);
    QCOMPARE(f.label(QStringLiteral("datep"))->text(), QStringLiteral("2024年05月17日"));
    QCOMPARE(form.TodayCell, 0);
    // The right button selects nothing.
    f.clickDay(f.cellOf(3), Qt::RightButton);
    QCOMPARE(int(form.Date.ViewDay), 17);
}

void TestCalendarForm::clickOnEmptyCellChangesNothing()
{
    FormFixture f({2024, 5, 15, 9, 0, 0});
    TCalendarForm &form = f.create();
    // Cell 0 lies before the 1st, in cell 3, and cell 41 after the 31st, in cell 33, so both blank
    // ends of the page are clicked.
    QVERIFY(f.day(0).text().isEmpty());
    const QString date = f.label(QStringLiteral("datep"))->text();
    f.clickDay(0);
    f.clickDay(41);
    QCOMPARE(int(form.Date.ViewDay), 15);
    QCOMPARE(f.label(QStringLiteral("datep"))->text(), date);
}

// Both rows end with the same flags in the store, once through the editor's controls and once
// written behind its back. The second shows that the page is reloaded even when the editor is
// cancelled.
void TestCalendarForm::doubleClickEditsAndRedecorates_data()
{
    QTest::addColumn<bool>("record"); // 記録, else 中止 after the file changed behind it
    QTest::newRow("recorded holiday") << true;
    QTest::newRow("cancelled, page reloaded anyway") << false;
}

// The holiday road: double-click 5 May, record a comment as a holiday; the
// page then shows it in the holiday colour, hatched, with the comment as hint.
void TestCalendarForm::doubleClickEditsAndRedecorates()
{
    QFETCH(bool, record);
    FormFixture f({2024, 5, 20, 9, 0, 0});
    TCalendarForm &form = f.create();
    Tscdlopt editor;
    form.setDialogs(nullptr, nullptr, &editor);
    const int cell = f.cellOf(5); // Sunday 5 May 2024
    const int monday = f.cellOf(6);
    // The watcher has to be set before the double-click, because the modal editor holds up that
    // call until something closes it.
    OnModal([&](QWidget *) {
        if (record) {
            editor.Edit1->setText(QStringLiteral("こどもの日"));
            editor.check1->setChecked(true);
            editor.check2->setChecked(true);
            editor.Button1->click();
        } else {
            f.store.write("Month5", "5", "11 kodomo");
            editor.Button2->click();
        }
    });
    f.doubleClickDay(cell);
    QCOMPARE(int(form.Date.ViewDay), 5);
    QCOMPARE(f.label(QStringLiteral("datep"))->text(), QStringLiteral("2024年05月05日"));
    QVERIFY(!f.day(cell).toolTip().isEmpty());
    // The two digits of the entry are kept as two hex digits: holiday 1 and mark 1 give 0x11,
    // whether they came from the check boxes or from "11 kodomo".
    QVERIFY(form.schedule().DayFlags[5] == 0x11);
    // Nothing is stored for the 6th in this test. Its colour and hint follow from the holiday on
    // Sunday the 5th, which passes to the Monday.
    QCOMPARE(form.labelColor(monday), form.fontOptions().fontColor2); // substitute holiday
    QCOMPARE(f.day(monday).toolTip(), QStringLiteral("振替休日"));
    QCOMPARE(f.face()->markStyle(cell), bsDiagCross);
    QCOMPARE(f.face()->markColor(cell), form.fontOptions().fontColor4);
    QCOMPARE(f.day(cell).toolTip(), record ? QStringLiteral("こどもの日") : QStringLiteral("kodomo"));
}

void TestCalendarForm::doubleClickOnEmptyCellOpensNothing()
{
    FormFixture f({2024, 5, 20, 9, 0, 0});
    TCalendarForm &form = f.create();
    Tscdlopt editor;
    form.setDialogs(nullptr, nullptr, &editor);
    bool opened = false;
    // If an editor did open, it is rejected at once, so a failure shows up in the flag and does
    // not leave the test waiting in a modal loop.
    OnModal([&](QWidget *modal) {
        opened = true;
        static_cast<QDialog *>(modal)->reject();
    });
    f.doubleClickDay(0);
    QCoreApplication::processEvents(); // an opening queued by the click would have come now
    QVERIFY(!opened);
    QCOMPARE(int(form.Date.ViewDay), 20);
    // Leave no pending watcher for the next test.
    f.doubleClickDay(f.cellOf(1));
    // This also proves that the watcher works: the same callback that stayed silent for the empty
    // cell fires for a real day, so the earlier check was not passing for want of a watcher.
    QVERIFY(opened);
}

void TestCalendarForm::headerColoursStayFixed()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    // Three distinct colours show which option reaches which cell: the first goes to weekdays and
    // the date and time labels, the second to Sundays, the third to Saturdays. Cells 7, 8 and 13
    // are in the second week, which has days in every month.
    form.fontOptions().fontColor1 = 0x00FFFF;
    form.fontOptions().fontColor2 = 0x00FF00;
    form.fontOptions().fontColor3 = 0x808080;
    form.RefreshAll(0);
    QCOMPARE(TextColor(f.label(QStringLiteral("weekp0"))), QColor(Qt::red));
    QCOMPARE(TextColor(f.label(QStringLiteral("weekp6"))), QColor(Qt::blue));
    for (int i = 1; i <= 5; ++i)
        QCOMPARE(TextColor(f.label(QStringLiteral("weekp%1").arg(i))), QColor(Qt::black));
    // The day labels did take the new colours.
    QCOMPARE(TextColor(f.day(7)), platform::ToQColor(0x00FF00));
    QCOMPARE(TextColor(f.day(13)), platform::ToQColor(0x808080));
    QCOMPARE(TextColor(f.day(8)), platform::ToQColor(0x00FFFF));
    QCOMPARE(TextColor(f.label(QStringLiteral("datep"))), platform::ToQColor(0x00FFFF));
    QCOMPARE(TextColor(f.timeLabel()), platform::ToQColor(0x00FFFF));
}

// Paging leaves the focus on the Sunday header, which must stay a plain
// panel: a label with the focus builds a text document (and loads a face
// for it) that nothing draws with.
void TestCalendarForm::focusedHeaderBuildsNoDocument()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    // A widget gets the keyboard focus only in an active window, so activation is awaited before
    // the focus is set.
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QLabel *sunday = f.label(QStringLiteral("weekp0"));
    sunday->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(sunday->hasFocus());
    QVERIFY(!sunday->findChild<QTextDocument *>());
}

// What the decoration computes must reach the labels and shapes, and an
// undecorated shape must stay clear.
void TestCalendarForm::decorationReachesTheWidgets()
{
    // Entries are filed by month and day without a year. The 8th has a mark and a comment but no
    // holiday, the 9th a holiday but no mark, so colour and hatch are checked apart from each
    // other.
    FormFixture f({2024, 5, 20, 9, 0, 0},
                  test::StartedProfile() + "[Month5]\r\n8=01 \x88\xea\r\n9=10\r\n");
    TCalendarForm &form = f.create();
    const int marked = f.cellOf(8), holiday = f.cellOf(9);
    auto mark = [&](int n) { return f.face()->markStyle(n); };
    QCOMPARE(mark(marked), bsDiagCross);
    QCOMPARE(f.day(marked).toolTip(), QStringLiteral("一"));
    QCOMPARE(TextColor(f.day(marked)), platform::ToQColor(form.fontOptions().fontColor1));
    QCOMPARE(mark(holiday), bsClear);
    QCOMPARE(TextColor(f.day(holiday)), platform::ToQColor(form.fontOptions().fontColor2));
    for (int n = 0; n < 42; ++n)
        if (n != marked)
            QCOMPARE(mark(n), bsClear);
    // Paging away clears what belonged to May.
    form.datebtn3Click();
    // In June 2024 the 1st is in cell 6, so the marked cell, 10, now shows the 5th, which has no
    // entry. A hatch or hint left here would be May's.
    QCOMPARE(mark(marked), bsClear);
    QVERIFY(f.day(marked).toolTip().isEmpty());
}

// Supplies main() with a QApplication. The .moc include has to follow because the Q_OBJECT class
// is declared in a .cpp file.
QTEST_MAIN(TestCalendarForm)
#include "tst_calendarform.moc"
