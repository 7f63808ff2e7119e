// SPDX-License-Identifier: MIT
#include <QImage>
#include <QtTest>

#include "dialogs/icons.h"

using namespace ondrel;

// The windows build their pictures from XPM text that resources/draw_icons.py writes
// beside the PNG files; the two must stay the same picture.
class TestIcons : public QObject {
    Q_OBJECT
private slots:
    void picturesAreThePngs_data();
    void picturesAreThePngs();
};

void TestIcons::picturesAreThePngs_data()
{
    QTest::addColumn<QPixmap>("picture");
    QTest::addColumn<QString>("png");
    QTest::newRow("application") << AppIconPixmap() << QStringLiteral("ondrel-app.png");
    QTest::newRow("window") << WindowIconPixmap() << QStringLiteral("ondrel-window.png");
}

void TestIcons::picturesAreThePngs()
{
    QFETCH(QPixmap, picture);
    QFETCH(QString, png);
    const QImage drawn(QStringLiteral(ONDREL_TEST_DATA "/../../resources/icons/") + png);
    QVERIFY(!drawn.isNull());
    QCOMPARE(picture.size(), QSize(32, 32));
    QCOMPARE(picture.toImage().convertToFormat(QImage::Format_ARGB32),
             drawn.convertToFormat(QImage::Format_ARGB32));
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
