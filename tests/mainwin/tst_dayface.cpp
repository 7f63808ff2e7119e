// SPDX-License-Identifier: MIT
// The day face on its own: hit-testing, clicks, hints, and repaints that
// cover only what a change touches.

#include <QHelpEvent>
#include <QPaintEvent>
#include <QToolTip>
#include <QtTest>
#include <cstdlib>
#include <memory>

#include "core/layout.h"
#include "mainwin/dayface.h"
#include "platform/hinttiming.h"

using namespace ondrel;

namespace {

core::PageLayout Layout600x450()
{
    // Text width is taken as the absolute height times the number of characters, so 3 characters
    // at height -12 measure 36. No real font is asked, which keeps the layout the same on every
    // machine.
    return core::Relayout(600, 450, [](int h, std::string_view s) { return std::abs(h) * int(s.size()); });
}

// A face laid out in a 600 x 450 window, with a caption in every cell.
class Face : public TDayFace {
public:
    explicit Face(QWidget *window) : TDayFace(window)
    {
        window->resize(600, 450);
        setCellLayout(Layout600x450());
        // Captions run from "1" in cell 0 to "42" in cell 41, so a caption is always one more than
        // its cell's index.
        for (int n = 0; n < kCells; ++n)
            setCaption(n, QString::number(n + 1));
    }
    QRegion painted;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // Regions add up over several paints until a test clears them. The exact region is kept,
        // not its bounding rectangle, which could cover cells that were not repainted.
        painted += event->region();
        TDayFace::paintEvent(event);
    }
};

// The window a face lies in, and the face.
struct Host {
    // Must stay declared before the face, because members are built in this order and the face
    // takes the window as its parent.
    QWidget window;
    // The window owns the face as its child and deletes it, so Host only keeps a reference.
    Face &face = *new Face(&window);
};

// Shows the face and forgets what its first paint covered.
void Expose(Face &face)
{
    face.parentWidget()->show();
    QVERIFY(QTest::qWaitForWindowExposed(face.parentWidget()));
    // Paints still pending are let through before the region is cleared; a late one would
    // otherwise be counted as the work of a later change.
    QCoreApplication::processEvents();
    face.painted = QRegion();
}

} // namespace

// Each test builds a new Host, so colours, marks and hints set in one do not reach another.
class TestDayFace : public QObject {
    Q_OBJECT
private slots:
    void hitTestingFindsTheNumbers();
    void clicksAreAPressAndReleaseOnOneCell_data();
    void clicksAreAPressAndReleaseOnOneCell();
    void doubleClickReportsItsCell();
    void hintIsTheCellsOwn();
    void changesRepaintOnlyTheirPart();
    void equalWritesRepaintNothing();
};

void TestDayFace::hitTestingFindsTheNumbers()
{
    Host host;
    Face &face = host.face;
    for (int n = 0; n < TDayFace::kCells; ++n) {
        const QRect number = face.numberRect(n);
        QVERIFY(face.frameRect(n).contains(number));
        QCOMPARE(face.cellAt(number.topLeft()), n);
        // QRect's bottomRight() is the last pixel inside the rectangle, so both corners must hit
        // the cell.
        QCOMPARE(face.cellAt(number.bottomRight()), n);
        QCOMPARE(face.dayOf(n), n + 1);
    }
    // Between a frame and its number there is no cell, as there was no label.
    QCOMPARE(face.cellAt(face.frameRect(9).topLeft() + QPoint(1, 1)), -1);
    QCOMPARE(face.cellAt(QPoint(-5, -5)), -1);
    // Cells run from 0 to 41, so 42 is the first index past the end and gives an empty rectangle.
    // An index below 0 gives an empty caption.
    QCOMPARE(face.numberRect(42), QRect());
    QCOMPARE(face.caption(-1), QString());
}

void TestDayFace::clicksAreAPressAndReleaseOnOneCell_data()
{
    QTest::addColumn<int>("pressOn");
    QTest::addColumn<int>("releaseOn");
    // The button travels as a plain int and is turned back into a Qt::MouseButton in the test.
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("clicked"); // -1: none
    QTest::newRow("on one cell") << 12 << 12 << int(Qt::LeftButton) << 12;
    QTest::newRow("pressed on one, released on another") << 12 << 13 << int(Qt::LeftButton) << -1;
    QTest::newRow("the right button") << 12 << 12 << int(Qt::RightButton) << -1;
}

void TestDayFace::clicksAreAPressAndReleaseOnOneCell()
{
    QFETCH(int, pressOn);
    QFETCH(int, releaseOn);
    QFETCH(int, button);
    QFETCH(int, clicked);
    Host host;
    Face &face = host.face;
    Expose(face);
    QSignalSpy clicks(&face, &TDayFace::clicked);
    const auto b = Qt::MouseButton(button);
    QTest::mousePress(&face, b, {}, face.numberRect(pressOn).center());
    QTest::mouseRelease(&face, b, {}, face.numberRect(releaseOn).center());
    // A row with -1 expects no signal at all; the other expects exactly one, carrying the cell's
    // index.
    QCOMPARE(clicks.size(), clicked < 0 ? 0 : 1);
    if (clicked >= 0)
        QCOMPARE(clicks.at(0).at(0).toInt(), clicked);
}

void TestDayFace::doubleClickReportsItsCell()
{
    Host host;
    Face &face = host.face;
    Expose(face);
    QSignalSpy clicks(&face, &TDayFace::clicked);
    QSignalSpy doubles(&face, &TDayFace::doubleClicked);
    // The signal carries the cell's index, 30, not the caption "31" shown there.
    QTest::mouseDClick(&face, Qt::LeftButton, {}, face.numberRect(30).center());
    QCOMPARE(doubles.size(), 1);
    QCOMPARE(doubles.at(0).at(0).toInt(), 30);
    QVERIFY(clicks.size() <= 1); // the first press's click, never the second's
}

// Each number shows its own hint, up while the pointer stays on it; a cell
// without one shows none.
void TestDayFace::hintIsTheCellsOwn()
{
    platform::InstallHintTiming();
    Host host;
    Face &face = host.face;
    face.setHint(3, QStringLiteral("三"));
    face.setHint(4, QStringLiteral("四"));
    Expose(face);
    // The help event is sent directly, so the test needs no resting pointer and no wait for the
    // usual delay before a hint.
    auto help = [&](int n) {
        const QPoint at = face.numberRect(n).center();
        QHelpEvent event(QEvent::ToolTip, at, face.mapToGlobal(at));
        QApplication::sendEvent(&face, &event);
    };
    help(3);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("三"));
    // Asked for while the first hint is still up, so the text has to change and not merely appear.
    help(4);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("四"));
    // Cell 5 was given no hint, so asking there must take down the one still showing.
    help(5);
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestDayFace::changesRepaintOnlyTheirPart()
{
    Host host;
    Face &face = host.face;
    Expose(face);
    face.setColor(7, 0x0000FF);
    // Repaints arrive through the event loop after the setter returns, so each step waits for the
    // first one before comparing areas.
    QTRY_VERIFY(!face.painted.isEmpty());
    QCOMPARE(face.painted, QRegion(face.numberRect(7)));
    face.painted = QRegion();
    face.setMark(20, bsDiagCross, 0x008000);
    QTRY_VERIFY(!face.painted.isEmpty());
    QCOMPARE(face.painted, QRegion(face.markRect(20)));
    face.painted = QRegion();
    // An empty caption must still repaint the number's area, or the old "34" would stay on the
    // screen.
    face.setCaption(33, QString());
    QTRY_VERIFY(!face.painted.isEmpty());
    QCOMPARE(face.painted, QRegion(face.numberRect(33)));
}

void TestDayFace::equalWritesRepaintNothing()
{
    Host host;
    Face &face = host.face;
    face.setMark(2, bsDiagCross, 0x008000);
    face.setColor(2, 0x00FF00);
    Expose(face);
    face.setMark(2, bsDiagCross, 0x008000);
    face.setColor(2, 0x00FF00);
    face.setCaption(2, QStringLiteral("3"));
    face.setMark(3, bsClear, 0x123456); // a clear mark's colour is never seen
    face.setCellLayout(Layout600x450());
    // Repaints are posted and merged: one asked for now comes with any
    // the writes above asked for, and alone when they asked for none.
    const QRegion marker(QRect(0, 0, 1, 1));
    face.update(marker);
    QTRY_VERIFY(!face.painted.isEmpty());
    QCOMPARE(face.painted, marker);
    QCOMPARE(face.markStyle(3), bsClear);
    face.setMark(2, bsClear, 0x008000);
    QCOMPARE(face.markStyle(2), bsClear);
    face.setMark(2, bsDiagCross, 0x0000FF);
    QCOMPARE(face.markColor(2), core::Color(0x0000FF));
}

QTEST_MAIN(TestDayFace)
#include "tst_dayface.moc"
