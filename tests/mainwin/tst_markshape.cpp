// SPDX-License-Identifier: MIT
// The mark of a day cell, painted into an image: nothing when clear, a
// diagonal cross hatch in its colour otherwise, never an outline or a face,
// and the same pixels as Qt's own pattern brush drawn from the mark's corner.

#include <QImage>
#include <QPainter>
#include <QtTest>

#include "mainwin/markshape.h"
#include "platform/color.h"

using namespace ondrel;

namespace {

constexpr QRgb kUnder = 0xFF204060; // what lies beneath the shape

// The mark painted into an image of size at ratio, over kUnder.
QImage Render(MarkHatch &hatch, QSize size, TBrushStyle style, core::Color colour, qreal ratio = 1,
              QPoint at = QPoint())
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kUnder);
    QPainter p(&image);
    hatch.paint(p, QRect(at, size - QSize(at.x(), at.y())), style, colour);
    return image;
}

// What the pattern brush itself draws there, as the mark widget drew it.
QImage Reference(QSize size, core::Color colour, qreal ratio, QPoint at)
{
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(kUnder);
    QPainter p(&image);
    p.setRenderHint(QPainter::NonCosmeticBrushPatterns);
    p.setBrushOrigin(at);
    p.fillRect(QRect(at, size - QSize(at.x(), at.y())), QBrush(platform::ToQColor(colour), Qt::DiagCrossPattern));
    return image;
}

} // namespace

class TestMarkShape : public QObject {
    Q_OBJECT
private slots:
    void clearDrawsNothing();
    void hatchCrossesInItsColourAndLeavesGaps_data();
    void hatchCrossesInItsColourAndLeavesGaps();
    void sameAsThePatternBrush_data();
    void sameAsThePatternBrush();
    void oneTilePerColourAndRatio();
};

void TestMarkShape::clearDrawsNothing()
{
    MarkHatch hatch;
    const QImage image = Render(hatch, QSize(40, 30), bsClear, 0x0000FF);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), kUnder);
    QCOMPARE(hatch.tileCount(), std::size_t(0));
}

void TestMarkShape::hatchCrossesInItsColourAndLeavesGaps_data()
{
    QTest::addColumn<uint>("colour");
    QTest::newRow("green, the default schedule colour") << 0x008000u;
    QTest::newRow("red") << 0x0000FFu;
}

void TestMarkShape::hatchCrossesInItsColourAndLeavesGaps()
{
    QFETCH(uint, colour);
    MarkHatch hatch;
    const QImage image = Render(hatch, QSize(48, 40), bsDiagCross, colour);
    const QRgb line = platform::ToQColor(colour).rgb();
    int lines = 0, gaps = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(p == line || p == kUnder, qPrintable(QStringLiteral("(%1,%2)").arg(x).arg(y)));
            (p == line ? lines : gaps)++;
        }
    QVERIFY(lines > 0);
    QVERIFY(gaps > lines); // the wallpaper shows between the lines
    // No edge is drawn whole: there is no outline.
    auto wholeRow = [&](int y) {
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != line)
                return false;
        return true;
    };
    auto wholeColumn = [&](int x) {
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != line)
                return false;
        return true;
    };
    QVERIFY(!wholeRow(0) && !wholeRow(image.height() - 1));
    QVERIFY(!wholeColumn(0) && !wholeColumn(image.width() - 1));
    // A diagonal cross: lines run down to the right and down to the left.
    int downRight = 0, downLeft = 0;
    for (int y = 0; y + 1 < image.height(); ++y)
        for (int x = 1; x + 1 < image.width(); ++x) {
            if (image.pixel(x, y) != line)
                continue;
            downRight += image.pixel(x + 1, y + 1) == line;
            downLeft += image.pixel(x - 1, y + 1) == line;
        }
    QVERIFY(downRight > image.height());
    QVERIFY(downLeft > image.height());
}

void TestMarkShape::sameAsThePatternBrush_data()
{
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("1x at the corner") << 1.0 << QPoint(0, 0);
    QTest::newRow("1x, a corner off the pattern's grid") << 1.0 << QPoint(3, 5);
    QTest::newRow("2x") << 2.0 << QPoint(3, 5);
    QTest::newRow("3x") << 3.0 << QPoint(1, 2);
    QTest::newRow("1.5x, no whole-pixel period") << 1.5 << QPoint(1, 1);
}

void TestMarkShape::sameAsThePatternBrush()
{
    QFETCH(qreal, ratio);
    QFETCH(QPoint, at);
    MarkHatch hatch;
    const QSize size(61, 150); // several bands of rows
    const QImage mine = Render(hatch, size, bsDiagCross, 0x008000, ratio, at);
    const QImage reference = Reference(size, 0x008000, ratio, at);
    QCOMPARE(mine.size(), reference.size());
    for (int y = 0; y < mine.height(); ++y)
        for (int x = 0; x < mine.width(); ++x)
            QVERIFY2(mine.pixel(x, y) == reference.pixel(x, y),
                     qPrintable(QStringLiteral("device pixel (%1,%2)").arg(x).arg(y)));
}

void TestMarkShape::oneTilePerColourAndRatio()
{
    MarkHatch hatch;
    for (int i = 0; i < 3; ++i) {
        Render(hatch, QSize(20, 20), bsDiagCross, 0x008000);
        Render(hatch, QSize(90, 40), bsDiagCross, 0x008000);
    }
    QCOMPARE(hatch.tileCount(), std::size_t(1));
    Render(hatch, QSize(20, 20), bsDiagCross, 0x0000FF);
    Render(hatch, QSize(20, 20), bsDiagCross, 0x008000, 2);
    QCOMPARE(hatch.tileCount(), std::size_t(3));
}

QTEST_MAIN(TestMarkShape)
#include "tst_markshape.moc"
