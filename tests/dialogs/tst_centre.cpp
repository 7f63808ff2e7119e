// SPDX-License-Identifier: MIT
// Centring and sizing helpers of the dialogs.

#include <QLabel>
#include <QScreen>
#include <QTest>

#include "dialogs/centre.h"

using namespace ondrel;

// Pins down the rounding of the centring arithmetic in a table first, then takes the same
// CentredPos as the expected value for a real window, so the widget check is only as good as the
// table. The last slot lays three labels in one parent and checks when growing to the text may
// change the width or the left edge and when nothing may change.
class TestCentre : public QObject {
    Q_OBJECT
private slots:
    void centredPos_data();
    void centredPos();
    void centreOnScreenUsesTheOuterRectangle();
    void growToText();
};

void TestCentre::centredPos_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("pos");
    QTest::newRow("even") << QSize(1280, 800) << QSize(350, 160) << QPoint(465, 320);
    // 1280 - 349 is 931, whose half 465.5 becomes 465, and 800 - 161 is 639, which gives 319.
    QTest::newRow("odd remainders drop the half") << QSize(1280, 800) << QSize(349, 161)
                                                  << QPoint(465, 319);
    QTest::newRow("exact fit") << QSize(472, 63) << QSize(472, 63) << QPoint(0, 0);
    // Truncation toward zero, not flooring: -3 div 2 is -1.
    QTest::newRow("larger than the screen, odd") << QSize(100, 50) << QSize(103, 55)
                                                 << QPoint(-1, -2);
    QTest::newRow("larger than the screen, even") << QSize(100, 50) << QSize(104, 54)
                                                  << QPoint(-2, -2);
}

void TestCentre::centredPos()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, outer);
    QTEST(CentredPos(screen, outer), "pos");
}

void TestCentre::centreOnScreenUsesTheOuterRectangle()
{
    QWidget w;
    SetFixedClient(&w, {362, 196});
    CentreOnScreen(&w);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // The outer size goes in, so title bar and borders count towards the centring.
    QCOMPARE(w.frameGeometry().topLeft(), CentredPos(screen, w.frameGeometry().size()));
    QCOMPARE(w.size(), QSize(362, 196));
    QCOMPARE(w.minimumSize(), w.maximumSize());
}

void TestCentre::growToText()
{
    QWidget parent;
    parent.resize(200, 100);
    auto *wide = new QLabel(QString::fromUtf8("カレンダー＆Ｍｉｎｉスケジューラー"), &parent);
    wide->setGeometry(10, 5, 20, 5);
    GrowToText(wide);
    QCOMPARE(wide->y(), 5);
    QVERIFY(wide->width() >= wide->fontMetrics().horizontalAdvance(wide->text()));
    QVERIFY(wide->geometry().right() < parent.width() || wide->x() == 0);

    auto *small = new QLabel("x", &parent);
    small->setGeometry(30, 40, 60, 30);
    GrowToText(small);
    QCOMPARE(small->geometry(), QRect(30, 40, 60, 30)); // room enough: left as designed

    auto *nearEdge = new QLabel("Version 1.0.1", &parent);
    // The parent is 200 wide and the label starts at 190, so growing in place would cross the
    // right edge; the left edge has to give way.
    nearEdge->setGeometry(190, 60, 5, 5);
    GrowToText(nearEdge);
    QVERIFY(nearEdge->geometry().right() < parent.width());
    QCOMPARE(nearEdge->y(), 60);
}

QTEST_MAIN(TestCentre)
#include "tst_centre.moc"
