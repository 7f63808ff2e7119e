// SPDX-License-Identifier: MIT
// The stored bounds are the client area's, on a platform that frames its
// windows: a start and a close that change nothing write the same numbers,
// so the window does not creep by the size of its frame.

#include <QtTest>

#include "profilefixture.h"

using namespace ondrel;
using ondrel::test::FirstCloseFile;
using ondrel::test::Profile;

class TestPlacement : public QObject {
    Q_OBJECT
private slots:
    void framedWindowDoesNotCreep_data();
    void framedWindowDoesNotCreep();
};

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
        QCOMPARE(form->geometry(), stored);
        form->close();
        QCOMPARE(p.bytes(), file);
    }
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"
