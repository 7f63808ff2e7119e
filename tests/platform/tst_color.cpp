// SPDX-License-Identifier: MIT
#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

#include "platform/color.h"

using namespace ondrel::platform;

namespace {

// Gives each role its own colour with three unequal channels, so a lookup that picks the wrong
// role or swaps red and blue can't match by accident.
QPalette knownPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Light, QColor(250, 251, 252));
    pal.setColor(QPalette::Dark, QColor(100, 101, 102));
    pal.setColor(QPalette::Base, QColor(240, 230, 220));
    pal.setColor(QPalette::Text, QColor(1, 2, 3));
    pal.setColor(QPalette::Highlight, QColor(9, 8, 7));
    return pal;
}

} // namespace

class TestColor : public QObject {
    Q_OBJECT
private slots:
    void toQColor_data();
    void toQColor();
    void applicationPalette();
    void fromQColor_data();
    void fromQColor();
};

void TestColor::toQColor_data()
{
    QTest::addColumn<uint>("value");
    QTest::addColumn<QColor>("expected"); // invalid: no colour
    QTest::newRow("red is the low byte") << 0x0000FFu << QColor(255, 0, 0);
    QTest::newRow("blue is the third byte") << 0xFF0000u << QColor(0, 0, 255);
    // The low byte 0x56 is red, 0x34 green and the third byte 0x12 blue, the reverse of QRgb's
    // order.
    QTest::newRow("mixed") << 0x123456u << QColor(0x56, 0x34, 0x12);
    QTest::newRow("black") << 0u << QColor(0, 0, 0);
    // Top byte 0x80 makes the low bits an index into the palette: 0x14 gives Light, 250, 251, 252.
    QTest::newRow("button highlight") << 0x80000014u << QColor(250, 251, 252);
    QTest::newRow("button shadow") << 0x80000010u << QColor(100, 101, 102);
    QTest::newRow("window") << 0x80000005u << QColor(240, 230, 220);
    QTest::newRow("window text") << 0x80000008u << QColor(1, 2, 3);
    QTest::newRow("highlight") << 0x8000000Du << QColor(9, 8, 7);
    QTest::newRow("unknown system index") << 0x80000063u << QColor();
    QTest::newRow("no colour") << 0x1FFFFFFFu << QColor();
    // The low three bytes are zero, so ignoring the top byte would wrongly give black.
    QTest::newRow("other top byte") << 0x01000000u << QColor();
}

void TestColor::toQColor()
{
    QFETCH(uint, value);
    QFETCH(QColor, expected);
    const QColor c = ToQColor(value, knownPalette());
    // Validity comes first because an invalid QColor also reads as opaque black, which rgba()
    // alone can't tell from the "black" row.
    QCOMPARE(c.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(c.rgba(), expected.rgba());
}

// Without a palette argument the lookup must agree with the application's own palette.
void TestColor::applicationPalette()
{
    const QPalette pal = QGuiApplication::palette();
    QCOMPARE(ToQColor(kBtnHighlight).rgb(), pal.color(QPalette::Light).rgb());
    QCOMPARE(ToQColor(kBtnShadow).rgb(), pal.color(QPalette::Dark).rgb());
    QCOMPARE(ToQColor(kWindowColor).rgb(), pal.color(QPalette::Base).rgb());
}

void TestColor::fromQColor_data()
{
    QTest::addColumn<QColor>("color");
    QTest::addColumn<uint>("value");
    QTest::newRow("red") << QColor(255, 0, 0) << 0x0000FFu;
    QTest::newRow("lime") << QColor(0, 255, 0) << 65280u;
    // 8388736 is 0x800080: blue 128 in the third byte, red 128 in the low one.
    QTest::newRow("purple") << QColor(128, 0, 128) << 8388736u;
    QTest::newRow("alpha is dropped") << QColor(1, 2, 3, 4) << 0x030201u;
    QTest::newRow("given as HSV") << QColor::fromHsv(0, 255, 255) << 0x0000FFu;
    QTest::newRow("invalid") << QColor() << 0x1FFFFFFFu;
}

void TestColor::fromQColor()
{
    QFETCH(QColor, color);
    QFETCH(uint, value);
    QCOMPARE(FromQColor(color), value);
    // The value carries no alpha, so only opaque colours are taken back through ToQColor().
    if (color.isValid() && color.alpha() == 255)
        QCOMPARE(ToQColor(value).rgb(), color.rgb());
}

// applicationPalette() needs the GUI application object this macro creates.
QTEST_MAIN(TestColor)
#include "tst_color.moc"
