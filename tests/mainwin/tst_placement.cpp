// SPDX-License-Identifier: MIT
// The stored bounds are the outer window's, frame included, on a platform
// that frames its windows: the frame lands where the file says, and a start
// and a close that change nothing write the same numbers, so the window does
// not creep by the size of its frame. A move is kept about a second after
// it ends, without a close. A title bar hidden by a panel or the screen's
// edge is brought just into the work area.

#include <QWindow>
#include <QtTest>

#include "mainwin/placement.h"
#include "profilefixture.h"

using namespace ondrel;
using ondrel::test::FirstCloseFile;
using ondrel::test::Profile;

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void outerAndClientRoundTrip_data();
    void outerAndClientRoundTrip();
    void framedWindowDoesNotCreep_data();
    void framedWindowDoesNotCreep();
    void settledMoveIsKept();
    void showTitleBar_data();
    void showTitleBar();
};

void TestPlacement::outerAndClientRoundTrip_data()
{
    QTest::addColumn<QMargins>("frame"); // device pixels
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("no frame") << QMargins() << 1.0;
    QTest::newRow("openbox's frame") << QMargins(1, 20, 1, 1) << 1.0;
    QTest::newRow("openbox's frame at scale 2") << QMargins(1, 20, 1, 1) << 2.0;
    QTest::newRow("odd sums at scale 2") << QMargins(3, 21, 2, 1) << 2.0;
    QTest::newRow("scale 1.5") << QMargins(1, 20, 1, 1) << 1.5;
    QTest::newRow("thick frame at scale 3") << QMargins(4, 30, 4, 4) << 3.0;
}

// Whatever frame and scale: an outer size applied and read back is the same
// outer size, so no run moves the stored numbers; and a client area read and
// applied again is the same client area.
void TestPlacement::outerAndClientRoundTrip()
{
    QFETCH(QMargins, frame);
    QFETCH(qreal, dpr);
    for (int side = 60; side < 400; side += 7) {
        const QSize outer(side, side + 3);
        const QSize client = ClientSizeForOuter(outer, frame, dpr);
        // The frame where the window manager put it: at the stored corner.
        const QPoint origin(qRound(-50 * dpr) + frame.left(), qRound(40 * dpr) + frame.top());
        const QRect back = OuterForClient(origin, client, frame, dpr);
        QCOMPARE(back, QRect(QPoint(-50, 40), outer));
        QCOMPARE(ClientSizeForOuter(back.size(), frame, dpr), client);
    }
    // Too small to hold the frame: still a window.
    QCOMPARE(ClientSizeForOuter(QSize(1, 1), frame + QMargins(5, 5, 5, 5), dpr), QSize(1, 1));
}

void TestPlacement::framedWindowDoesNotCreep_data()
{
    QTest::addColumn<QRect>("stored");
    // Away from the screen's corner, where this platform would push the frame in.
    QTest::newRow("default size") << QRect(40, 30, 320, 240);
    QTest::newRow("moved and sized") << QRect(140, 95, 612, 433);
    QTest::newRow("small") << QRect(300, 200, 90, 70);
}

void TestPlacement::framedWindowDoesNotCreep()
{
    QFETCH(QRect, stored);
    Profile p;
    const QByteArray file = FirstCloseFile(stored.x(), stored.y(), stored.width(), stored.height());
    p.put(file);
    for (int run = 0; run < 3; ++run) {
        auto form = p.open();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY2(form->frameGeometry() != form->geometry(), "the platform gave the window no frame");
        QCOMPARE(form->frameGeometry(), stored);
        const QMargins frame = form->windowHandle()->frameMargins();
        QCOMPARE(form->geometry(), stored.marginsRemoved(frame));
        form->close();
        QCOMPARE(p.bytes(), file);
    }
}

void TestPlacement::settledMoveIsKept()
{
    Profile p;
    p.put(FirstCloseFile(40, 30, 320, 240));
    auto form = p.open();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const WindowPlacement *placement = form->findChild<WindowPlacement *>();
    QVERIFY(placement);
    QCoreApplication::processEvents(); // the start-up's own moves, if any, start the wait
    QTRY_VERIFY_WITH_TIMEOUT(!placement->settling(), 5000); // whatever the start-up moved has settled
    QCOMPARE(p.bytes(), FirstCloseFile(40, 30, 320, 240)); // and nothing was written

    form->move(200, 150);
    form->resize(400, 300);
    const QRect outer = form->frameGeometry();
    QCOMPARE(outer.topLeft(), QPoint(200, 150));
    QTRY_VERIFY(placement->settling());
    QCOMPARE(p.bytes(), FirstCloseFile(40, 30, 320, 240)); // not while it may still move
    QTRY_COMPARE_WITH_TIMEOUT(p.bytes(), FirstCloseFile(200, 150, outer.width(), outer.height()), 5000);
    QVERIFY(!placement->settling());
    // Settling again where it is writes nothing more.
    const QFileInfo before(p.path);
    form->move(200, 150);
    QTRY_VERIFY_WITH_TIMEOUT(!placement->settling(), 5000);
    QCOMPARE(QFileInfo(p.path).lastModified(), before.lastModified());
    form.reset(); // no close: as if the program had been killed
    QCOMPARE(p.bytes(), FirstCloseFile(200, 150, outer.width(), outer.height()));
}

void TestPlacement::showTitleBar_data()
{
    QTest::addColumn<QRect>("outer");
    QTest::addColumn<int>("title");
    QTest::addColumn<QPoint>("expected"); // the frame's new corner
    // A screen with a 24-pixel panel along its top, and a second one right of it.
    QTest::newRow("showing stays") << QRect(250, 130, 320, 240) << 20 << QPoint(250, 130);
    QTest::newRow("above the screen, a few pixels showing") << QRect(200, -230, 320, 240) << 20
                                                            << QPoint(200, 24);
    QTest::newRow("under the panel") << QRect(300, 10, 320, 240) << 20 << QPoint(300, 24);
    QTest::newRow("half under the panel stays") << QRect(300, 14, 320, 240) << 20 << QPoint(300, 14);
    QTest::newRow("less than half showing") << QRect(300, -11, 320, 240) << 20 << QPoint(300, 24);
    QTest::newRow("most of it below the bottom") << QRect(200, 792, 320, 240) << 20 << QPoint(200, 780);
    QTest::newRow("leaning over the left edge") << QRect(-150, 200, 320, 240) << 20 << QPoint(-150, 200);
    QTest::newRow("10 pixels left of the left edge") << QRect(-310, 200, 320, 240) << 20 << QPoint(-280, 200);
    QTest::newRow("narrow, 5 pixels showing") << QRect(-15, 200, 20, 100) << 20 << QPoint(0, 200);
    QTest::newRow("top of the second screen, no panel") << QRect(1500, 0, 320, 240) << 20 << QPoint(1500, 0);
    QTest::newRow("across both, shown on the second") << QRect(1200, 10, 320, 240) << 20 << QPoint(1200, 10);
    QTest::newRow("no frame: nothing to drag") << QRect(200, -230, 320, 240) << 0 << QPoint(200, -230);
}

void TestPlacement::showTitleBar()
{
    QFETCH(QRect, outer);
    QFETCH(int, title);
    QFETCH(QPoint, expected);
    const std::vector<QRect> areas = {QRect(0, 24, 1280, 776), QRect(1280, 0, 1024, 768)};
    QCOMPARE(ShowTitleBar(outer, title, areas), QRect(expected, outer.size()));
    QCOMPARE(ShowTitleBar(outer, title, {}), outer);
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
