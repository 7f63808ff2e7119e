// SPDX-License-Identifier: MIT
#include <QAbstractItemView>
#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QtTest>

#include "controls/colorcbox.h"

using ondrel::ColorTable;
using ondrel::TBmpType;
using ondrel::TColorCBox;

namespace {

// Each of these colours differs from the others, from the magenta that test images are filled with
// and from the black of a swatch outline. A single pixel therefore tells which part of the drawing
// wrote it.
const QColor kBase(200, 210, 220); // the box's window colour, background of an item
const QColor kText(0, 0, 160);
const QColor kHighlight(40, 80, 40);
const QColor kHighlightText(255, 255, 0);
const QColor kRed(255, 0, 0); // ColorTable row 9
constexpr int kRedRow = 9;

// Changes a copy of the box's own palette, so roles not named here keep their values. setColor
// without a colour group sets the active, inactive and disabled groups alike, so the expected
// colours don't depend on whether the box has focus.
void setTestPalette(TColorCBox &box)
{
    QPalette pal = box.palette();
    pal.setColor(QPalette::Base, kBase);
    pal.setColor(QPalette::Text, kText);
    pal.setColor(QPalette::Highlight, kHighlight);
    pal.setColor(QPalette::HighlightedText, kHighlightText);
    box.setPalette(pal);
}

// The options dialog's boxes.
void dialogSettings(TColorCBox &box)
{
    box.setBmpType(ondrel::bmRectangle);
    // With the left space of 2 set below, the swatch covers columns 2 to 15 and the name starts at
    // 20.
    box.setBmpWidth(14);
    box.setTopSpace(1); // still ItemHeight 30 here, as a loaded box has it
    box.setLeftSpace(2);
    // Comes last on purpose: the spaces above have to be accepted against the taller default item
    // and then survive this change to 14.
    box.setItemHeight(14);
}

// Paints one item straight into an image, so no window or open list is needed. The image is larger
// than most item rectangles, and pixels that are still magenta afterwards show where DrawItem
// painted nothing.
QImage drawItem(const TColorCBox &box, int index, const QRect &rect, bool selected = false,
                QSize size = QSize(120, 60))
{
    QImage img(size, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so it has to be filled before anything is compared.
    img.fill(Qt::magenta);
    QPainter p(&img);
    box.DrawItem(p, index, rect, selected);
    return img;
}

// What a probed pixel must show: the swatch colour, the black outline, the plain item background,
// or anything but that background. Untouched means kBase, not magenta, because DrawItem paints the
// background first. The order must match the kinds array in shapes(), which is indexed by these
// values.
enum Kind { Fill, Outline, Untouched, Touched };
// One pixel to look at and what it must show. It stays a plain aggregate so that shapes_data() can
// list probes as nested braces.
struct Probe {
    QPoint at;
    Kind kind;
};

} // namespace

// Test columns are stored through Qt's meta-type system, which has to know Probe before
// QList<Probe> can be a column. The macro must stand at global scope, hence after the unnamed
// namespace.
Q_DECLARE_METATYPE(Probe)

class TestColorCBoxDraw : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialogSwatchAndName();
    // Qt Test pairs slots by name: the one ending in _data fills a table, and its partner then
    // runs once per row.
    void nameColumn_data();
    void nameColumn();
    void textCentredOnTheFontCell_data();
    void textCentredOnTheFontCell();
    void noNameWhenBothOff();
    void selectedItemUsesHighlight();
    void shapes_data();
    void shapes();
    void closedFieldShowsSelection();
    void closedFieldShowsEveryNameWhole_data();
    void closedFieldShowsEveryNameWhole();
    void listDrawsItemsThroughDrawItem();
    void openListShowsDropDownCountRows_data();
    void openListShowsDropDownCountRows();
};

// Qt Test calls this before the first test, so boxes built later start out with this application
// font.
void TestColorCBoxDraw::initTestCase()
{
    // Aliased text, so text pixels have exactly the text colour.
    QFont f("DejaVu Sans");
    // A size in pixels, unlike one in points, does not change with the screen's resolution.
    f.setPixelSize(11);
    f.setStyleStrategy(QFont::NoAntialias);
    QApplication::setFont(f);
}

// Checks the left 20 columns of an item pixel by pixel, then looks for the column where the name
// begins.
void TestColorCBoxDraw::dialogSwatchAndName()
{
    TColorCBox box;
    setTestPalette(box);
    dialogSettings(box);
    box.Loaded();
    // Loaded() must leave both spaces as they were set, although the item height went from 30 to
    // 14 in between.
    QCOMPARE(box.TopSpace(), uint8_t(1));
    QCOMPARE(box.LeftSpace(), uint8_t(2));
    // A rectangle away from the image's top shows up drawing that ignores the rectangle's offset.
    const int y = 20;
    const QRect rect(0, y, 120, 14);
    const QImage img = drawItem(box, kRedRow, rect);

    // The scan stops at column 20 because the name may begin there: left space 2, swatch 14 and a
    // gap of 4.
    for (int py = y; py < y + 14; ++py) {
        for (int x = 0; x < 20; ++x) {
            // The top space is taken off above and below, so a 14-pixel item has a swatch 14 - 2 *
            // 1 = 12 pixels tall, on rows y + 1 to y + 12.
            const bool inSwatch = x >= 2 && x < 16 && py >= y + 1 && py < y + 13;
            const bool frame = inSwatch && (x == 2 || x == 15 || py == y + 1 || py == y + 12);
            const QColor expected = frame ? QColor(Qt::black) : inSwatch ? kRed : kBase;
            if (img.pixelColor(x, py) != expected)
                QFAIL(qPrintable(QStringLiteral("(%1, %2) is %3, expected %4")
                                     .arg(x).arg(py)
                                     .arg(img.pixelColor(x, py).name(), expected.name())));
        }
    }
    // Nothing outside rect.
    QCOMPARE(img.pixelColor(5, y - 1), QColor(Qt::magenta));
    QCOMPARE(img.pixelColor(5, y + 14), QColor(Qt::magenta));

    // Walks column by column from just right of the swatch; the first column with a pixel that
    // isn't background is the left edge of the name's ink.
    int first = -1;
    for (int x = 16; x < 120 && first < 0; ++x)
        for (int py = y; py < y + 14; ++py)
            if (img.pixelColor(x, py) != kBase) {
                first = x;
                break;
            }
    // The name is placed at 20, but a glyph may leave a little blank space before its ink, so two
    // more pixels are accepted. If no ink is found, first stays -1 and the check fails.
    QVERIFY2(first >= 20 && first <= 22, qPrintable(QString::number(first)));
}

// The expected column is leftSpace + bmpWidth + 4 in each row, for example 10 + 5 + 4 = 19. The
// widths vary on their own so that a fixed text column cannot pass.
void TestColorCBoxDraw::nameColumn_data()
{
    QTest::addColumn<int>("leftSpace");
    QTest::addColumn<int>("bmpWidth");
    QTest::addColumn<int>("x"); // R.right + 4
    QTest::newRow("dialog") << 2 << 14 << 20;
    QTest::newRow("no left space, wide swatch") << 0 << 30 << 34;
    QTest::newRow("wide left space, narrow swatch") << 10 << 5 << 19;
    // A swatch of width 0 still leaves the left space and the gap: 2 + 0 + 4 = 6.
    QTest::newRow("no swatch") << 2 << 0 << 6;
}

void TestColorCBoxDraw::nameColumn()
{
    QFETCH(int, leftSpace);
    QFETCH(int, bmpWidth);
    QFETCH(int, x);
    TColorCBox box;
    setTestPalette(box);
    box.resize(120, 30);
    box.setBmpType(ondrel::bmRectangle);
    box.setBmpWidth(uint8_t(bmpWidth));
    box.setLeftSpace(uint8_t(leftSpace));
    box.setItemHeight(14);
    box.Loaded();
    // "Black" in a swatch-coloured font would hide; white has a distinct text.
    const QImage img = drawItem(box, 15, QRect(0, 0, 120, 14));
    int first = -1;
    // Starts past the swatch, whose own pixels would otherwise count as the first ink.
    for (int px = leftSpace + bmpWidth; px < 120 && first < 0; ++px)
        for (int py = 0; py < 14; ++py)
            if (img.pixelColor(px, py) != kBase) {
                first = px;
                break;
            }
    QVERIFY2(first >= x && first <= x + 2, qPrintable(QString::number(first)));
}

// The text cell's top is rect.top + (rect.height - h) / 2 with h the font's
// cell height, so the ink of "Red" starts at that top plus ascent plus the
// tight box's (negative) top.
void TestColorCBoxDraw::textCentredOnTheFontCell_data()
{
    QTest::addColumn<int>("pixelSize");
    QTest::newRow("small font") << 9;
    QTest::newRow("as tall as the item") << 14;
    // Here (rect.height - h) / 2 is negative, so the text cell starts above the item. With a cell
    // height of 47 it would be (14 - 47) / 2 = -16.
    QTest::newRow("taller than the item") << 40;
}

void TestColorCBoxDraw::textCentredOnTheFontCell()
{
    QFETCH(int, pixelSize);
    TColorCBox box;
    setTestPalette(box);
    QFont f("DejaVu Sans");
    f.setPixelSize(pixelSize);
    f.setStyleStrategy(QFont::NoAntialias);
    box.setFont(f);
    box.setItemHeight(14);
    box.Loaded();
    // Rows are left free above and below the item, so that a name taller than the item still lands
    // inside the image.
    const QRect rect(0, 40, 200, 14);
    const QImage img = drawItem(box, kRedRow, rect, false, QSize(200, 100));

    // The metrics are taken for the image, the device that was painted on, so that they match the
    // font the painter used.
    const QFontMetrics fm(f, &img);
    const int cellTop = rect.top() + (rect.height() - fm.height()) / 2;
    const int inkTop = cellTop + fm.ascent() + fm.tightBoundingRect("Red").top();
    int top = -1;
    // Searches from the top of the image, not of the item, since tall text may start higher.
    // Column 36 is where names begin by default: 2 + 30 + 4. Magenta is skipped as well as kBase
    // because the search also crosses rows outside the item.
    for (int py = 0; py < img.height() && top < 0; ++py)
        for (int x = 36; x < 200; ++x)
            if (img.pixelColor(x, py) != kBase && img.pixelColor(x, py) != QColor(Qt::magenta)) {
                top = py;
                break;
            }
    QVERIFY2(qAbs(top - inkTop) <= 1, qPrintable(QStringLiteral("%1 vs %2").arg(top).arg(inkTop)));
    // When the font cell is clearly taller than the item, ink has to appear above the item's top
    // edge. That shows the name is neither clipped to the rectangle nor held at its top.
    if (fm.height() > rect.height() + 2)
        QVERIFY(top < rect.top());
}

// Turns off ShowUS alone, so the test also relies on a new box having ShowJP off. From column 36,
// past the default swatch and gap, the item must be plain background.
void TestColorCBoxDraw::noNameWhenBothOff()
{
    TColorCBox box;
    setTestPalette(box);
    box.setShowUS(false);
    const QImage img = drawItem(box, 15, QRect(0, 0, 120, 30));
    for (int x = 36; x < 120; ++x)
        for (int y = 0; y < 30; ++y)
            QCOMPARE(img.pixelColor(x, y), kBase);
}

void TestColorCBoxDraw::selectedItemUsesHighlight()
{
    TColorCBox box;
    setTestPalette(box);
    box.Loaded();
    const QImage img = drawItem(box, kRedRow, QRect(0, 0, 120, 30), true);
    // One pixel left of the swatch and the last pixel of the bottom right corner together show
    // that the highlight spans the whole item.
    QCOMPARE(img.pixelColor(1, 1), kHighlight);
    QCOMPARE(img.pixelColor(119, 29), kHighlight);
    QCOMPARE(img.pixelColor(10, 15), kRed); // the swatch keeps its colour
    bool text = false;
    // One pixel of the highlighted text colour is enough; where the text stands is tested
    // elsewhere.
    for (int x = 36; x < 120 && !text; ++x)
        for (int y = 0; y < 30; ++y)
            text = text || img.pixelColor(x, y) == kHighlightText;
    QVERIFY(text);
}

// Default geometry: BmpWidth 30, ItemHeight 30, TopSpace 1, LeftSpace 2, so
// the swatch R is (2, 1)-(32, 29), right and bottom exclusive, centre (17, 15).
void TestColorCBoxDraw::shapes_data()
{
    constexpr int L = 2, T = 1, R = 32, B = 29, cx = 17, cy = 15;
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("topSpace");
    QTest::addColumn<QList<Probe>>("probes");
    QTest::newRow("rectangle framed")
        << int(ondrel::bmRectangle) << 1
        << QList<Probe>{{{L, T}, Outline}, {{R - 1, T}, Outline}, {{L, B - 1}, Outline},
                        {{R - 1, B - 1}, Outline}, {{L + 1, T + 1}, Fill}, {{cx, cy}, Fill},
                        {{R, cy}, Untouched}, {{cx, B}, Untouched}, {{L - 1, cy}, Untouched}};
    // A top space of 0 removes the frame and lets the colour run over the full item height, rows 0
    // to 29, while column R still stays free.
    QTest::newRow("rectangle without frame")
        << int(ondrel::bmRectangle) << 0
        << QList<Probe>{{{L, 0}, Fill}, {{R - 1, 0}, Fill}, {{L, 29}, Fill}, {{R - 1, 29}, Fill},
                        {{R, cy}, Untouched}};
    // The shape fills its 30 x 28 box, so it touches all four sides at their middles and leaves
    // the corners bare. The probe at (L + 4, T) tells it from the rounded rectangle, which has
    // outline there.
    QTest::newRow("circle")
        << int(ondrel::bmCircle) << 1
        << QList<Probe>{{{L, T}, Untouched}, {{R - 1, T}, Untouched}, {{L, B - 1}, Untouched},
                        {{R - 1, B - 1}, Untouched}, {{L + 4, T}, Untouched},
                        {{L, cy}, Outline}, {{R - 1, cy}, Outline}, {{cx, T}, Outline},
                        {{cx, B - 1}, Outline}, {{cx, cy}, Fill}, {{cx + 8, cy}, Fill},
                        {{R, cy}, Untouched}, {{cx, B}, Untouched}};
    // The corners are cut, but four pixels along each probed edge the outline is back, and (L + 3,
    // T + 3) is already filled. This pins the rounding to a small one.
    QTest::newRow("round rect")
        << int(ondrel::bmRoundRect) << 1
        << QList<Probe>{{{L, T}, Untouched}, {{R - 1, T}, Untouched}, {{L, B - 1}, Untouched},
                        {{R - 1, B - 1}, Untouched}, {{L + 4, T}, Outline},
                        {{R - 5, T}, Outline}, {{L, T + 4}, Outline}, {{L, B - 5}, Outline},
                        {{L + 3, T + 3}, Fill}, {{cx, cy}, Fill}, {{R, cy}, Untouched}};
    // Unlike the other shapes, the triangle reaches column R: its base runs from 2 to 32, which is
    // 15 pixels either side of the tip at 17.
    QTest::newRow("triangle")
        << int(ondrel::bmTriangle) << 1
        << QList<Probe>{{{L + 15, T}, Outline}, {{L, T}, Untouched}, {{R - 1, T}, Untouched},
                        {{L + 3, T + 3}, Untouched}, {{R - 3, T + 3}, Untouched},
                        {{L, B - 1}, Outline}, {{cx, B - 1}, Outline}, {{R, B - 1}, Outline},
                        {{R + 1, B - 1}, Untouched}, {{cx, B - 3}, Fill}, {{cx, cy}, Fill},
                        {{cx, B}, Untouched}};
    // The open wedge points right: the middle row is filled left of the centre but bare from cx +
    // 8 on, while the points 8 above and below the centre row are filled.
    QTest::newRow("packman")
        << int(ondrel::bmPackman) << 1
        << QList<Probe>{{{L, T}, Untouched}, {{R - 1, B - 1}, Untouched}, {{L, cy}, Outline},
                        {{cx, T}, Outline}, {{cx, B - 1}, Outline}, {{cx - 8, cy}, Fill},
                        {{cx + 5, cy - 8}, Fill}, {{cx + 5, cy + 8}, Fill},
                        {{cx + 8, cy}, Untouched}, {{R - 1, cy}, Untouched},
                        {{cx + 10, cy - 1}, Untouched}, {{cx + 10, cy + 1}, Untouched}};
}

// Draws the red item once per shape and checks the listed pixels. The checks return from the
// function when they fail, so a row reports its first wrong probe and skips the rest.
void TestColorCBoxDraw::shapes()
{
    QFETCH(int, type);
    QFETCH(int, topSpace);
    QFETCH(QList<Probe>, probes);
    TColorCBox box;
    setTestPalette(box);
    // With the name off, the swatch and the item background are all that is left to draw.
    box.setShowUS(false);
    box.setTopSpace(uint8_t(topSpace));
    box.setBmpType(TBmpType(type));
    const QImage img = drawItem(box, kRedRow, QRect(0, 0, 120, 30));
    for (const Probe &p : probes) {
        const QColor c = img.pixelColor(p.at);
        const char *kinds[] = {"fill", "outline", "untouched", "touched"};
        const QString where = QStringLiteral("(%1, %2) is %3, expected %4")
                                  .arg(p.at.x()).arg(p.at.y()).arg(c.name(), kinds[p.kind]);
        switch (p.kind) {
        case Fill: QVERIFY2(c == kRed, qPrintable(where)); break;
        case Outline: QVERIFY2(c == QColor(Qt::black), qPrintable(where)); break;
        case Untouched: QVERIFY2(c == kBase, qPrintable(where)); break;
        case Touched: QVERIFY2(c != kBase, qPrintable(where)); break;
        }
    }
}

void TestColorCBoxDraw::closedFieldShowsSelection()
{
    TColorCBox box;
    setTestPalette(box);
    dialogSettings(box);
    box.resize(160, 22);
    box.Loaded();
    // render() paints the box into an image without showing it. Counting exact matches makes the
    // result the area of red swatch in the closed field.
    auto redPixels = [&box] {
        QImage img(box.size(), QImage::Format_RGB32);
        img.fill(Qt::magenta);
        box.render(&img);
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == kRed;
        return n;
    };
    QCOMPARE(redPixels(), 0);
    // 255 is the red entry's value, so red sits in the lowest byte of a colour value.
    box.SelectColor(255);
    QCOMPARE(redPixels(), 12 * 10); // the whole inside of the framed 14 x 12 swatch
    // After another selection no red may remain, so the field has to follow the change and not
    // keep the former swatch.
    box.SelectColor(0x80000005);
    QCOMPARE(redPixels(), 0);
}

// The options dialog places its boxes 82 pixels wide before it sets their
// properties; a name wider than the field leaves was cut there ("Fuchsi").
void TestColorCBoxDraw::closedFieldShowsEveryNameWhole_data()
{
    QTest::addColumn<int>("names"); // 0 none, 1 English, 2 Japanese
    QTest::newRow("English names") << 1;
    QTest::newRow("Japanese names") << 2;
    QTest::newRow("no names") << 0;
}

// For each table entry, compares the number of text pixels in the closed field with the same item
// drawn 300 pixels wide. Equal counts mean that nothing of the name was cut off. The box belongs
// to window and is deleted with it.
void TestColorCBoxDraw::closedFieldShowsEveryNameWhole()
{
    QFETCH(int, names);
    QWidget window;
    auto *box = new TColorCBox(&window);
    setTestPalette(*box);
    box->setGeometry(10, 10, 82, 20);
    // For the row with 0 both names end up off, and both pixel counts must then be zero.
    box->setShowJP(names == 2);
    box->setShowUS(names == 1);
    dialogSettings(*box); // the swatch narrows from 30 to 14 on the way
    box->Loaded();

    auto textPixels = [](const QImage &img) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == kText;
        return n;
    };
    // Item rows and ColorTable rows run in the same order, so row serves both to select the colour
    // and to draw the item.
    for (int row = 0; row < int(ColorTable.size()); ++row) {
        box->SelectColor(ColorTable[size_t(row)].ColorValue);
        QImage shown(box->size(), QImage::Format_RGB32);
        shown.fill(Qt::magenta);
        box->render(&shown);
        // Uses the box's own height, so that the two drawings differ in the width they are given.
        const QImage whole = drawItem(*box, row, QRect(0, 0, 300, box->height()), false, QSize(300, 40));
        QVERIFY2(textPixels(shown) == textPixels(whole),
                 qPrintable(QStringLiteral("%1 is cut in a box %2 wide").arg(box->itemText(row)).arg(box->width())));
    }
    // Only as wide as the names need, with the final swatch, not the first.
    QCOMPARE(box->width(), std::max(82, box->minimumSizeHint().width()));
    // Widening must not move the box: its right edge moves, its top left corner stays.
    QCOMPARE(box->geometry().topLeft(), QPoint(10, 10));
    // A box given more room keeps it; one resized narrower on screen grows again.
    window.resize(300, 100);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    box->resize(150, 20);
    QCOMPARE(box->width(), 150);
    // Narrower than the names need, so the box has to widen itself again. The std::max covers the
    // row without names, where 40 may already be enough.
    box->resize(40, 20);
    QCOMPARE(box->width(), std::max(40, box->minimumSizeHint().width()));
}

void TestColorCBoxDraw::listDrawsItemsThroughDrawItem()
{
    TColorCBox box;
    setTestPalette(box);
    dialogSettings(box);
    box.Loaded();
    // The delegate is what the open list uses to measure and paint its rows. Calling it directly
    // tests that path without opening a popup.
    QAbstractItemDelegate *delegate = box.view()->itemDelegate();
    QStyleOptionViewItem option;
    // Placed like the second row of a list, so the swatch's frame starts at y = 14 + 1 = 15.
    option.rect = QRect(0, 14, 120, 14);
    const QModelIndex index = box.model()->index(kRedRow, 0);
    QCOMPARE(delegate->sizeHint(option, index).height(), 14);

    QImage img(120, 40, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    QPainter p(&img);
    delegate->paint(&p, option, index);
    // Painting is finished before pixels are read back.
    p.end();
    QCOMPARE(img.pixelColor(2, 15), QColor(Qt::black));
    QCOMPARE(img.pixelColor(8, 20), kRed);
    // Column 17 lies in the gap between the swatch, which ends at 15, and the name, which starts
    // at 20. It shows the bare background here and the highlight further down.
    QCOMPARE(img.pixelColor(17, 20), kBase);

    // The list marks a selected row by this state flag, and the delegate has to pass it on to the
    // drawing.
    option.state |= QStyle::State_Selected;
    QPainter p2(&img);
    delegate->paint(&p2, option, index);
    p2.end();
    QCOMPARE(img.pixelColor(17, 20), kHighlight);
}

// The open list holds DropDownCount (8) rows of ItemHeight and scrolls to
// the rest, whatever the style would do by itself; also inside a parent
// with a style sheet of its own, as the options dialog's group boxes have.
void TestColorCBoxDraw::openListShowsDropDownCountRows_data()
{
    QTest::addColumn<QString>("parentSheet");
    QTest::newRow("plain parent") << QString();
    // A style sheet on a parent also changes the style its child widgets are drawn with, which
    // could alter the popup's row count.
    QTest::newRow("parent with a style sheet") << QStringLiteral("QGroupBox { border: 1px solid gray; }");
}

void TestColorCBoxDraw::openListShowsDropDownCountRows()
{
    QFETCH(QString, parentSheet);
    QWidget window;
    auto *group = new QGroupBox(&window);
    group->setStyleSheet(parentSheet);
    group->setGeometry(0, 0, 200, 100);
    auto *box = new TColorCBox(group);
    dialogSettings(*box);
    box->Loaded();
    box->setGeometry(10, 20, 82, 20);
    window.resize(300, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The popup opens relative to a window on screen, hence the wait for exposure above.
    box->showPopup();
    QAbstractItemView *list = box->view();
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(box->maxVisibleItems(), 8);
    // Asks which items lie at the top and bottom edges of the visible area. Rows 0 and 7 give 7 -
    // 0 + 1 = 8. Blank space below the last item would give row -1 and fail.
    const int first = list->indexAt(QPoint(1, 0)).row();
    const int last = list->indexAt(QPoint(1, list->viewport()->height() - 1)).row();
    QCOMPARE(last - first + 1, 8);
    QVERIFY(list->verticalScrollBar()->isVisible());
    // A range above 0 shows that there are rows left to scroll to, not just a bar on display.
    QVERIFY(list->verticalScrollBar()->maximum() > 0);
    box->hidePopup();
}

// Provides the QApplication that widgets need before running the slots.
QTEST_MAIN(TestColorCBoxDraw)
#include "tst_colorcboxdraw.moc"
