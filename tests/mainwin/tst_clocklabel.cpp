// SPDX-License-Identifier: MIT
// The clock label repaints only what a new time changed, and what it leaves
// is what a whole repaint would draw: the same pixels over a background of
// noise, at small and outline-filled sizes, at screen scales 1 and 2.

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QtTest>

#include "mainwin/clocklabel.h"
#include "noisewindow.h"
#include "platform/fonts.h"

using namespace ondrel;
using test::NoiseWindow;

namespace {

QImage Whole(QWidget &w, int ratio)
{
    QImage image(w.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    w.render(&image);
    return image;
}

// What the window's backing store holds after the label's repaint of
// changed: the window under it and the label, painted again there alone.
void Repaint(QWidget &w, QImage &image, const QRect &changed)
{
    if (changed.isEmpty())
        return;
    const QRect r = changed.translated(w.findChild<TClockLabel *>()->pos());
    w.render(&image, r.topLeft(), QRegion(r));
}

QFont Face(const char *family, int pixels, bool italic = false, bool bold = false)
{
    QFont font = platform::MakeFont(platform::ResolveFamily(QString::fromUtf8(family)), -pixels);
    font.setItalic(italic);
    font.setBold(bold);
    return font;
}

} // namespace

class TestClockLabel : public QObject {
    Q_OBJECT
private slots:
    void repaintOfChangeEqualsWhole_data();
    void repaintOfChangeEqualsWhole();
    void drawsAsALabel_data();
    void drawsAsALabel();
    void accessibleAsALabel();
};

void TestClockLabel::repaintOfChangeEqualsWhole_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<int>("ratio");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("small"); // the first change repaints under a third of the label

    const QStringList seconds = {QStringLiteral("10時20分31秒"), QStringLiteral("10時20分32秒"),
                                 QStringLiteral("10時20分39秒"), QStringLiteral("10時20分40秒"),
                                 QStringLiteral("10時20分59秒"), QStringLiteral("10時21分00秒"),
                                 QStringLiteral("23時59分59秒"), QStringLiteral("00時00分00秒")};
    for (int ratio : {1, 2}) {
        const QByteArray at = " at scale " + QByteArray::number(ratio);
        QTest::newRow("the time, glyphs cached" + at) << Face("ＭＳ Ｐゴシック", 30) << ratio << seconds << true;
        QTest::newRow("the time, glyphs filled" + at) << Face("ＭＳ Ｐゴシック", 140) << ratio << seconds << true;
        QTest::newRow("the time, bold fixed-pitch" + at) << Face("ＭＳ ゴシック", 120, false, true) << ratio << seconds << true;
        // Characters that move the ones after them, and ink past a glyph's
        // advance on both sides.
        QTest::newRow("wider letters move the rest" + at)
            << Face("DejaVu Sans", 100) << ratio
            << QStringList{QStringLiteral("1i2i3"), QStringLiteral("1W2i3"), QStringLiteral("1W2W3")} << false;
        QTest::newRow("ink past the advance, right" + at)
            << Face("Z003", 130, true) << ratio
            << QStringList{QStringLiteral("10:50:01"), QStringLiteral("10:55:01"), QStringLiteral("10:05:01"),
                           QStringLiteral("15:05:51")}
            << true;
        QTest::newRow("ink past the advance, left" + at)
            << Face("P052", 130, true) << ratio
            << QStringList{QStringLiteral("afafa"), QStringLiteral("afaja"), QStringLiteral("ajaja")} << true;
    }
}

void TestClockLabel::repaintOfChangeEqualsWhole()
{
    QFETCH(QFont, font);
    QFETCH(int, ratio);
    QFETCH(QStringList, texts);
    QFETCH(bool, small);

    NoiseWindow w;
    w.resize(1500, 400);
    auto *label = new TClockLabel(texts.first(), &w);
    label->setFont(font);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(30, 200, 90));
    label->setPalette(p);
    // An odd place and width, so that the centred text lies at a fraction.
    label->setGeometry(37, 51, 1401, 297);

    QImage shown = Whole(w, ratio);
    for (int i = 1; i < texts.size(); ++i) {
        const QRect changed = label->changedRect(texts[i - 1], texts[i]);
        QVERIFY(!changed.isEmpty());
        if (i == 1 && small)
            QVERIFY2(changed.width() < label->width() / 3, qPrintable(texts[i]));
        label->setText(texts[i]);
        Repaint(w, shown, changed);
        QVERIFY2(shown == Whole(w, ratio), qPrintable(texts[i - 1] + QLatin1String(" → ") + texts[i]));
    }
    QCOMPARE(label->changedRect(texts.last(), texts.last()), QRect());
    QCOMPARE(label->changedRect(QStringLiteral("12時"), QStringLiteral("1時")), label->rect());
}

// The clock's pixels are those of a centred QLabel of the same font, colour
// and geometry: around the glyph-cache limit, bold, and wider or taller than
// the label (then clipped to it).
void TestClockLabel::drawsAsALabel_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QRect>("geometry");
    for (int pixels : {13, 27, 63, 64, 65, 140, 233})
        QTest::addRow("%d px", pixels) << Face("ＭＳ Ｐゴシック", pixels) << QRect(11, 13, 873, 250);
    QTest::newRow("bold") << Face("ＭＳ ゴシック", 97, false, true) << QRect(12, 9, 871, 201);
    QTest::newRow("wider than the label") << Face("ＭＳ Ｐゴシック", 140) << QRect(31, 13, 300, 250);
    QTest::newRow("taller than the label") << Face("ＭＳ Ｐゴシック", 140) << QRect(5, 40, 873, 90);
}

void TestClockLabel::drawsAsALabel()
{
    QFETCH(QFont, font);
    QFETCH(QRect, geometry);
    NoiseWindow a, b;
    for (QWidget *w : {static_cast<QWidget *>(&a), static_cast<QWidget *>(&b)})
        w->resize(900, 300);
    auto *clock = new TClockLabel(QStringLiteral("22時59分59秒"), &a);
    auto *label = new QLabel(QStringLiteral("22時59分59秒"), &b);
    label->setAlignment(Qt::AlignCenter);
    for (QWidget *l : {static_cast<QWidget *>(clock), static_cast<QWidget *>(label)}) {
        l->setFont(font);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, QColor(0, 255, 255));
        l->setPalette(p);
        l->setGeometry(geometry);
    }
    QVERIFY(Whole(a, 1) == Whole(b, 1));
    QVERIFY(Whole(a, 2) == Whole(b, 2));
}

void TestClockLabel::accessibleAsALabel()
{
    QWidget w;
    auto *clock = new TClockLabel(QStringLiteral("09時05分07秒"), &w);
    clock->setAccessibleDescription(QStringLiteral("時刻"));
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(clock);
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::StaticText);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("09時05分07秒"));
    clock->setText(QStringLiteral("09時05分08秒"));
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("09時05分08秒"));
    QCOMPARE(a->text(QAccessible::Description), QStringLiteral("時刻"));
}

QTEST_MAIN(TestClockLabel)
#include "tst_clocklabel.moc"
