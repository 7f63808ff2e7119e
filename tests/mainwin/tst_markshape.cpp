// SPDX-License-Identifier: MIT
// The mark of a day cell, rendered into an image: nothing when clear, a
// diagonal cross hatch in its colour otherwise, never an outline or a face.

#include <QImage>
#include <QPainter>
#include <QtTest>

#include "mainwin/markshape.h"
#include "platform/color.h"

using namespace ondrel;

namespace {

constexpr QRgb kUnder = 0xFF204060; // what lies beneath the shape

QImage Render(TShape &shape)
{
    QImage image(shape.size(), QImage::Format_ARGB32);
    image.fill(kUnder);
    shape.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class TestMarkShape : public QObject {
    Q_OBJECT
private slots:
    void clearDrawsNothing();
    void hatchCrossesInItsColourAndLeavesGaps_data();
    void hatchCrossesInItsColourAndLeavesGaps();
    void equalWriteIsNoChange();
};

void TestMarkShape::clearDrawsNothing()
{
    TShape shape;
    shape.resize(40, 30);
    shape.setBrush(bsClear, 0x0000FF);
    const QImage image = Render(shape);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            QCOMPARE(image.pixel(x, y), kUnder);
    QVERIFY(shape.testAttribute(Qt::WA_TransparentForMouseEvents));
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
    TShape shape;
    shape.resize(48, 40);
    shape.setBrush(bsDiagCross, colour);
    const QImage image = Render(shape);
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

void TestMarkShape::equalWriteIsNoChange()
{
    TShape shape;
    shape.setBrush(bsDiagCross, 0x008000);
    shape.setBrush(bsClear, 0x123456); // a clear brush's colour is never seen
    QCOMPARE(shape.brushStyle(), bsClear);
    shape.setBrush(bsDiagCross, 0x0000FF);
    QCOMPARE(shape.brushStyle(), bsDiagCross);
    QCOMPARE(shape.brushColor(), core::Color(0x0000FF));
}

QTEST_MAIN(TestMarkShape)
#include "tst_markshape.moc"
