// SPDX-License-Identifier: MIT
// The stored bounds are the outer window's, frame included, on a platform
// that frames its windows: the frame lands where the file says, and a start
// and a close that change nothing write the same numbers, so the window does
// not creep by the size of its frame. A move is kept about a second after
// it ends, without a close.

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

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
