// SPDX-License-Identifier: MIT
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "controls/bigbevel.h"

using ondrel::TBigBevel;
using ondrel::TStyle;

namespace {

// Renders a bevel on a parent with known colours into an image and compares pixels with values
// worked out apart from the control. Scene holds the parent, its palette and the bevel; a test
// sets style and width, calls render() and reads pixels at the bevel's own coordinates, shifted by
// kOffset. Other tests cover the defaults, the palette used when none is set, repainting on a
// changed value only, and clicks passing through. The fill, light and dark colours must stay
// different from one another, or a pixel of the wrong kind would pass.
const QColor kFill(10, 120, 200);  // what the parent paints
const QColor kLight(250, 250, 240);
const QColor kDark(100, 90, 80);
// Neither zero nor equal, so a bevel drawn from the parent's corner, or with x and y swapped,
// lands on other pixels.
const QPoint kOffset(5, 7);        // the bevel's place on its parent

// A parent that paints a known fill, with one bevel on it.
struct Scene {
    QWidget parent;
    // Owned by parent, which deletes it as its child.
    TBigBevel *bevel;

    explicit Scene(QSize size = QSize(60, 40))
    {
        QPalette pal = parent.palette();
        pal.setColor(QPalette::Window, kFill);
        pal.setColor(QPalette::Light, kLight);
        pal.setColor(QPalette::Dark, kDark);
        parent.setPalette(pal);
        parent.setAutoFillBackground(true);
        // Leaves a margin as wide as the offset on all four sides: a 60 x 40 bevel gets a 70 x 54
        // parent. Anything drawn outside the bevel then shows up in the image.
        parent.resize(size + QSize(2 * kOffset.x(), 2 * kOffset.y()));
        bevel = new TBigBevel(&parent);
        bevel->setGeometry(QRect(kOffset, size));
    }

    QImage render()
    {
        QImage img(parent.size(), QImage::Format_RGB32);
        // Magenta is none of the three test colours, so a pixel that nobody painted cannot pass
        // for fill.
        img.fill(Qt::magenta);
        parent.render(&img);
        return img;
    }

    // The pixel at (x, y) of the bevel's own coordinates.
    static QColor at(const QImage &img, int x, int y) { return img.pixelColor(QPoint(x, y) + kOffset); }
};

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        // False lets the event go on to the widget, which still paints as usual.
        return false;
    }
};

} // namespace

class TestBigBevel : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void rings_data();
    void rings();
    void cornersOfRaisedWidth2();
    void crossingRingsNotClamped_data();
    void crossingRingsNotClamped();
    void usesApplicationPaletteByDefault();
    void equalValueDoesNotRepaint_data();
    void equalValueDoesNotRepaint();
    void clicksReachWhatIsUnderneath();
};

void TestBigBevel::defaults()
{
    TBigBevel b;
    QCOMPARE(b.Style(), ondrel::bsLowered);
    QCOMPARE(b.BevelWidth(), int16_t(2));
    QCOMPARE(b.size(), QSize(60, 40));
    // The area inside the rings is left to the parent, which is why the tests expect its fill
    // there.
    QVERIFY(!b.autoFillBackground());
}

void TestBigBevel::rings_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("width");
    QTest::addColumn<QSize>("size");
    QTest::newRow("raised 2, 60x40") << int(ondrel::bsRaised) << 2 << QSize(60, 40);
    QTest::newRow("lowered 2, 60x40") << int(ondrel::bsLowered) << 2 << QSize(60, 40);
    QTest::newRow("raised 1, 60x40") << int(ondrel::bsRaised) << 1 << QSize(60, 40);
    // The tightest size the formula in rings() can describe: ring 3 has its top row at y = 3 and
    // its bottom row at y = 8 - 3 - 1 = 4, so no fill is left. Sizes where the rings cross belong
    // in crossingRingsNotClamped_data().
    QTest::newRow("raised 4, 9x8 (rings meet)") << int(ondrel::bsRaised) << 4 << QSize(9, 8);
    QTest::newRow("lowered 5, 31x17") << int(ondrel::bsLowered) << 5 << QSize(31, 17);
    QTest::newRow("width 0 draws nothing") << int(ondrel::bsRaised) << 0 << QSize(60, 40);
    QTest::newRow("width -1 draws nothing") << int(ondrel::bsRaised) << -1 << QSize(60, 40);
    // The lowest value an int16_t holds. For any width below 1 the ring loop in rings() does not
    // run, so fill is expected everywhere.
    QTest::newRow("width -32768 draws nothing") << int(ondrel::bsLowered) << -32768 << QSize(60, 40);
}

// Every pixel of the parent against the ring table: ring i has its top row
// x = i..W-i-1 and left column y = i..H-i-2 in the top-left colour, its bottom
// row x = i..W-i-1 and right column y = i+1..H-i-1 in the other.
void TestBigBevel::rings()
{
    QFETCH(int, style);
    QFETCH(int, width);
    QFETCH(QSize, size);
    Scene s(size);
    s.bevel->setStyle(TStyle(style));
    s.bevel->setBevelWidth(int16_t(width));
    const QImage img = s.render();

    const QColor topLeft = style == ondrel::bsRaised ? kLight : kDark;
    const QColor bottomRight = style == ondrel::bsRaised ? kDark : kLight;
    const int W = size.width(), H = size.height();
    for (int py = 0; py < img.height(); ++py) {
        for (int px = 0; px < img.width(); ++px) {
            // Negative or too large in the margin, where no ring condition holds; the margin is
            // thereby checked to be plain fill.
            const int x = px - kOffset.x(), y = py - kOffset.y();
            QColor expected = kFill;
            // Goes from the outermost ring inwards, and a later match replaces an earlier one.
            for (int i = 0; i < width; ++i) {
                // The left column ends one pixel early, at H - i - 2, which leaves the bottom-left
                // corner to the other colour. In ring 0 of 60 x 40, (0, 38) is top-left colour and
                // (0, 39) is not.
                if ((y == i && x >= i && x <= W - i - 1) || (x == i && y >= i && y <= H - i - 2))
                    expected = topLeft;
                if ((y == H - i - 1 && x >= i && x <= W - i - 1)
                    || (x == W - i - 1 && y >= i + 1 && y <= H - i - 1))
                    expected = bottomRight;
            }
            // Stops at the first wrong pixel and names it in the bevel's coordinates, so a
            // negative number there means the margin.
            if (img.pixelColor(px, py) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) of the bevel is %3, expected %4")
                                     .arg(x).arg(y)
                                     .arg(img.pixelColor(px, py).name(), expected.name())));
        }
    }
}

void TestBigBevel::cornersOfRaisedWidth2()
{
    // The width is never set here, so the default of 2 is under test as well.
    Scene s;
    s.bevel->setStyle(ondrel::bsRaised);
    QImage img = s.render();
    // The two corners where the colours meet: top right goes with the top row, bottom left with
    // the bottom row.
    QCOMPARE(Scene::at(img, 59, 0), kLight);
    QCOMPARE(Scene::at(img, 0, 39), kDark);
    QCOMPARE(Scene::at(img, 1, 1), kLight);
    QCOMPARE(Scene::at(img, 58, 38), kDark);
    // The first pixel inside both rings, since they cover 0 and 1.
    QCOMPARE(Scene::at(img, 2, 2), kFill);
    QCOMPARE(Scene::at(img, 30, 20), kFill);

    s.bevel->setStyle(ondrel::bsLowered);
    img = s.render();
    QCOMPARE(Scene::at(img, 59, 0), kDark);
    QCOMPARE(Scene::at(img, 0, 39), kLight);
}

// 10 x 6 with 5 rings: rings 3 and 4 cross, later rings overwrite earlier
// ones. Worked by hand from the line rule; a clamp to 3 rings would give
// the opposite colour at each of these.
void TestBigBevel::crossingRingsNotClamped_data()
{
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("light");
    // Ring 4 is upside down: its top row is y = 4 and its bottom row y = 6 - 4 - 1 = 1. The left
    // edge at x = 4 still runs between them and covers the dark that ring 3's bottom row put at y
    // = 2. The range i..H-i-2 in rings() would be empty here, 4..0, so that loop cannot predict
    // it.
    QTest::newRow("(4,2) ring 4 left edge") << QPoint(4, 2) << true;
    QTest::newRow("(5,2) ring 4 right edge") << QPoint(5, 2) << false;
    QTest::newRow("(4,1) ring 4 bottom edge") << QPoint(4, 1) << false;
    QTest::newRow("(5,4) ring 4 top edge") << QPoint(5, 4) << true;
    // Ring 3's bottom row is y = 6 - 3 - 1 = 2, above its top row at y = 3. Ring 4 spans columns 4
    // and 5 only, so it leaves this pixel alone.
    QTest::newRow("(3,2) ring 3 bottom edge") << QPoint(3, 2) << false;
    QTest::newRow("(6,3) ring 3 top edge") << QPoint(6, 3) << true;
    // Column 10 - 2 - 1 = 7 lies outside rings 3 and 4, which reach no further than x = 6.
    QTest::newRow("(7,3) ring 2 right edge") << QPoint(7, 3) << false;
}

void TestBigBevel::crossingRingsNotClamped()
{
    QFETCH(QPoint, pixel);
    QFETCH(bool, light);
    Scene s(QSize(10, 6));
    s.bevel->setStyle(ondrel::bsRaised);
    s.bevel->setBevelWidth(5);
    const QImage img = s.render();
    QCOMPARE(Scene::at(img, pixel.x(), pixel.y()), light ? kLight : kDark);
}

void TestBigBevel::usesApplicationPaletteByDefault()
{
    QWidget parent;
    parent.resize(60, 40);
    TBigBevel bevel(&parent);
    bevel.setStyle(ondrel::bsRaised);
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    // Renders the bevel itself, and without the flag that draws a window background, so whatever
    // changes in the image was painted by the bevel.
    bevel.render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(img.pixel(0, 0), QGuiApplication::palette().color(QPalette::Light).rgb());
    QCOMPARE(img.pixel(59, 39), QGuiApplication::palette().color(QPalette::Dark).rgb());
    // The magenta put there beforehand is still in place: the bevel paints its rings and nothing
    // between them.
    QCOMPARE(img.pixel(30, 20), QColor(Qt::magenta).rgb());
}

void TestBigBevel::equalValueDoesNotRepaint_data()
{
    QTest::addColumn<bool>("style"); // else BevelWidth
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("repaints");
    // bsLowered and 2 are the defaults, so the rows marked "again" write what is already there.
    QTest::newRow("Style bsLowered again") << true << int(ondrel::bsLowered) << false;
    QTest::newRow("Style bsRaised") << true << int(ondrel::bsRaised) << true;
    QTest::newRow("BevelWidth 2 again") << false << 2 << false;
    QTest::newRow("BevelWidth 3") << false << 3 << true;
    // Zero draws no rings, but a repaint is still needed to remove the old ones.
    QTest::newRow("BevelWidth 0") << false << 0 << true;
}

void TestBigBevel::equalValueDoesNotRepaint()
{
    QFETCH(bool, style);
    QFETCH(int, value);
    QFETCH(bool, repaints);
    Scene s;
    // A hidden widget gets no paint events, so without a shown window the rows that expect a
    // repaint could not pass.
    s.parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.parent));
    // Lets paints still pending from the showing happen before counting starts; otherwise they
    // might be taken for the setter's.
    QCoreApplication::processEvents();
    PaintCounter counter;
    s.bevel->installEventFilter(&counter);

    if (style)
        s.bevel->setStyle(TStyle(value));
    else
        s.bevel->setBevelWidth(int16_t(value));
    // Counted before the event loop runs again: the repaint happened inside the setter.
    QCOMPARE(counter.count > 0, repaints);
    if (style)
        QCOMPARE(int(s.bevel->Style()), value);
    else
        QCOMPARE(int(s.bevel->BevelWidth()), value);
}

void TestBigBevel::clicksReachWhatIsUnderneath()
{
    Scene s;
    auto *under = new QWidget(&s.parent);
    under->setGeometry(s.bevel->geometry());
    // A new child starts on top of its siblings. Left there, it would be found whether or not the
    // bevel lets clicks through.
    under->lower();
    const QPoint inside = s.bevel->geometry().center();
    // A painted pixel, to show that the rings let clicks through as well as the empty middle.
    const QPoint onRing = s.bevel->geometry().topLeft();
    QCOMPARE(s.parent.childAt(inside), under);
    QCOMPARE(s.parent.childAt(onRing), under);
}

QTEST_MAIN(TestBigBevel)
#include "tst_bigbevel.moc"
