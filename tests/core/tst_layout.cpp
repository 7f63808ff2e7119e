// SPDX-License-Identifier: MIT
#include <QtTest>

#include <climits>
#include <string>
#include <vector>

#include "core/layout.h"

using namespace ondrel::core;

// Lets Rect travel through QVariant, which addColumn<Rect> and QFETCH need. It must stand at
// global scope and before the first data table that uses it.
Q_DECLARE_METATYPE(Rect)

namespace ondrel::core {
QString describe(const Rect &r)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(r.left).arg(r.top).arg(r.width).arg(r.height);
}
// QCOMPARE finds this by argument-dependent lookup, so it must live in Rect's own namespace;
// without it a failure could not show the rectangles. Qt Test frees the result with delete[],
// which matches qstrdup.
char *toString(const Rect &r)
{
    return qstrdup(qPrintable(describe(r)));
}
} // namespace ondrel::core

namespace {

// Wider than any label in these tests, whose clients are at most 1402 pixels wide.
constexpr int kTooWide = 1 << 20;

// A face in which digits are half as wide as the height and other characters
// (the kanji of the date sample) as wide as the height.
int ProportionalWidth(int fontHeight, std::string_view sample)
{
    // Heights come in with either sign, because the search in FitFontHeight can run from negative
    // values past 0.
    const int h = std::abs(fontHeight);
    int halves = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        // Without the cast, a signed char would make the bytes of a kanji negative and so less
        // than 0x80.
        const unsigned char c = static_cast<unsigned char>(sample[i]);
        if (c < 0x80)
            halves += 1;
        else if ((c & 0xC0) != 0x80)
            halves += 2; // the lead byte of a multi-byte character
    }
    // Multiplied before dividing, so only the final half pixel is dropped: at height 41 two digits
    // are 41 wide and one digit is 20.
    return h * halves / 2;
}

// Fits only at the given height, one target per sample.
TextWidthFn FitsOnlyAt(int dateHeight, int dayHeight)
{
    // The targets are captured by value because the returned function outlives this call. The sign
    // counts in the comparison: a target of -30 is not met by 30. INT_MIN is not among the heights
    // tried, so as a target it means that nothing fits.
    return [=](int h, std::string_view sample) {
        const int target = sample == kDateSample ? dateHeight : dayHeight;
        return h == target ? 0 : kTooWide;
    };
}

// Drives the search through all its tries, so the font heights it ends with depend on the start
// value alone.
TextWidthFn NeverFits()
{
    return [](int, std::string_view) { return kTooWide; };
}

// Turns the names in the data rows into rectangles: four plain names, then a prefix with an index,
// so dayp12 gives l.dayp.at(12). A misspelt name stops the run through qFatal instead of comparing
// some other control.
Rect Control(const PageLayout &l, const QString &name)
{
    static const QRegularExpression indexed(QStringLiteral("^([a-z]+)(\\d+)$"));
    if (name == QLatin1String("datewaku")) return l.datewaku;
    if (name == QLatin1String("timewaku")) return l.timewaku;
    if (name == QLatin1String("datep")) return l.datep;
    if (name == QLatin1String("timep")) return l.timep;
    const auto m = indexed.match(name);
    if (!m.hasMatch())
        qFatal("unknown control %s", qPrintable(name));
    const std::size_t i = m.captured(2).toUInt();
    const QString prefix = m.captured(1);
    if (prefix == QLatin1String("datebtn")) return l.datebtn.at(i);
    if (prefix == QLatin1String("weekp")) return l.weekp.at(i);
    if (prefix == QLatin1String("daywaku")) return l.daywaku.at(i);
    if (prefix == QLatin1String("dmark")) return l.dmark.at(i);
    if (prefix == QLatin1String("dayp")) return l.dayp.at(i);
    qFatal("unknown control %s", qPrintable(name));
}

// The note bands in daynote are not included, so noteBand() checks them separately. The fixed
// order lets two layouts be compared element by element.
std::vector<Rect> AllRects(const PageLayout &l)
{
    std::vector<Rect> all = {l.datewaku, l.timewaku, l.datep, l.timep};
    all.insert(all.end(), l.datebtn.begin(), l.datebtn.end());
    all.insert(all.end(), l.weekp.begin(), l.weekp.end());
    all.insert(all.end(), l.daywaku.begin(), l.daywaku.end());
    all.insert(all.end(), l.dmark.begin(), l.dmark.end());
    all.insert(all.end(), l.dayp.begin(), l.dayp.end());
    return all;
}

} // namespace

// PlaceControls derives the rectangles from the client size alone; Relayout adds the font heights
// and fits the labels to them. Text measurement is passed in as a function, so the results do not
// depend on installed fonts.
class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void units_data();
    void units();
    void workedGeometry_data();
    void workedGeometry();
    void workedGrid();
    void rightEdge_data();
    void rightEdge();
    void labelCentring_data();
    void labelCentring();
    void fitFontHeight_data();
    void fitFontHeight();
    void fitFontHeightWithBounds();
    void fontHeights_data();
    void fontHeights();
    void tinyClients_data();
    void tinyClients();
    void noteBand_data();
    void noteBand();
};

void TestLayout::units_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("rowUnit");
    QTest::addColumn<int>("halfWidth");
    QTest::addColumn<int>("buttonWidth");
    QTest::addColumn<int>("columnWidth");
    // Two pixels are taken off the height and the width before dividing: 448 / 8 = 56, 598 / 2 =
    // 299, 598 / 5 = 119 and 598 / 7 = 85.
    QTest::newRow("600 x 450") << 600 << 450 << 56 << 299 << 119 << 85;
    QTest::newRow("default 320 x 240") << 320 << 240 << 29 << 159 << 63 << 45;
    QTest::newRow("1280 x 800") << 1280 << 800 << 99 << 639 << 255 << 182;
    // Toward zero: -2 / 8 is 0, where flooring would give -1.
    QTest::newRow("0 x 0 truncates toward zero") << 0 << 0 << 0 << -1 << 0 << 0;
    QTest::newRow("1 x 1") << 1 << 1 << 0 << 0 << 0 << 0;
    // The units themselves may be negative, here -22 / 8 = -2; tinyClients() checks that no
    // rectangle gets a negative size from them.
    QTest::newRow("-20 x -20") << -20 << -20 << -2 << -11 << -4 << -3;
}

void TestLayout::units()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, rowUnit);
    QFETCH(int, halfWidth);
    QFETCH(int, buttonWidth);
    QFETCH(int, columnWidth);
    const LayoutUnits u = Relayout(width, height, NeverFits()).units;
    QCOMPARE(u.RowUnit, rowUnit);
    QCOMPARE(u.HalfWidth, halfWidth);
    QCOMPARE(u.ButtonWidth, buttonWidth);
    QCOMPARE(u.ColumnWidth, columnWidth);
}

void TestLayout::workedGeometry_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<Rect>("bounds");
    // With RowUnit 56 the date row starts at 1, the buttons at 57, the headers half a unit later
    // at 85 and the grid another half later at 113.
    QTest::newRow("datewaku") << "datewaku" << Rect{1, 1, 299, 56};
    // It starts at 1 + 299 = 300 and would end at 599, but it is cut to the right edge of the
    // grid, 1 + 7 * 85 = 596, which leaves 296.
    QTest::newRow("timewaku ends at weekp6") << "timewaku" << Rect{300, 1, 296, 56};
    QTest::newRow("datebtn0") << "datebtn0" << Rect{1, 57, 119, 28};
    QTest::newRow("datebtn1") << "datebtn1" << Rect{120, 57, 119, 28};
    QTest::newRow("datebtn2") << "datebtn2" << Rect{239, 57, 119, 28};
    QTest::newRow("datebtn3") << "datebtn3" << Rect{358, 57, 119, 28};
    QTest::newRow("datebtn4") << "datebtn4" << Rect{477, 57, 119, 28};
    QTest::newRow("weekp0") << "weekp0" << Rect{1, 85, 85, 28};
    QTest::newRow("weekp1") << "weekp1" << Rect{86, 85, 85, 28};
    QTest::newRow("weekp3") << "weekp3" << Rect{256, 85, 85, 28};
    QTest::newRow("weekp6") << "weekp6" << Rect{511, 85, 85, 28};
    QTest::newRow("daywaku0") << "daywaku0" << Rect{1, 113, 85, 56};
    QTest::newRow("daywaku6") << "daywaku6" << Rect{511, 113, 85, 56};
    QTest::newRow("daywaku7 starts row 1") << "daywaku7" << Rect{1, 169, 85, 56};
    // 41 = 5 * 7 + 6 means row 5, column 6: left 1 + 6 * 85 = 511, top 113 + 5 * 56 = 393.
    QTest::newRow("daywaku41") << "daywaku41" << Rect{511, 393, 85, 56};
    // Inset by 2 on each side of the frame: 85 - 4 = 81 and 56 - 4 = 52.
    QTest::newRow("dmark0") << "dmark0" << Rect{3, 115, 81, 52};
    QTest::newRow("dmark41") << "dmark41" << Rect{513, 395, 81, 52};
    QTest::newRow("datep") << "datep" << Rect{3, 3, 295, 52};
    QTest::newRow("timep inside the widened frame") << "timep" << Rect{302, 3, 292, 52};
    QTest::newRow("dayp0") << "dayp0" << Rect{3, 115, 81, 52};
}

// Frames, buttons, headers and marks are final after placing; the labels are
// checked here as placed, before they are fitted to their fonts.
void TestLayout::workedGeometry()
{
    QFETCH(QString, control);
    QFETCH(Rect, bounds);
    const PageLayout placed = PlaceControls(600, 450);
    QCOMPARE(Control(placed, control), bounds);

    // The same control is looked up again after fitting, which may change only the top and height
    // of a label.
    const PageLayout final = Relayout(600, 450, ProportionalWidth);
    const Rect r = Control(final, control);
    if (control == QLatin1String("datep") || control == QLatin1String("timep")
        || control.startsWith(QLatin1String("dayp"))) {
        // Fitting moves labels only vertically.
        QCOMPARE(r.left, bounds.left);
        QCOMPARE(r.width, bounds.width);
    } else {
        QCOMPARE(r, bounds);
    }
}

void TestLayout::workedGrid()
{
    const PageLayout l = PlaceControls(600, 450);
    // Cells run left to right and then down. As placed, the mark and the number of a cell share
    // one rectangle; only fitting sets them apart.
    for (int n = 0; n < kCellCount; ++n) {
        const int left = 1 + 85 * (n % 7);
        const int top = 113 + 56 * (n / 7);
        QCOMPARE(l.daywaku[n], (Rect{left, top, 85, 56}));
        QCOMPARE(l.dmark[n], (Rect{left + 2, top + 2, 81, 52}));
        QCOMPARE(l.dayp[n], (Rect{left + 2, top + 2, 81, 52}));
    }
    // The extent stays inside the client area: 1 + 8 units down, 1 + 7 columns across.
    QCOMPARE(l.daywaku[41].bottom(), 449);
    QCOMPARE(l.daywaku[41].right(), 596);
}

void TestLayout::rightEdge_data()
{
    QTest::addColumn<int>("width");
    // 70 is the least common multiple of 2, 5 and 7, so halves, fifths and sevenths then divide
    // without remainder and end at the same edge.
    QTest::addColumn<bool>("keepsUnits"); // (width - 2) is a multiple of 70
    QTest::newRow("72") << 72 << true;
    QTest::newRow("142") << 142 << true;
    QTest::newRow("702") << 702 << true;
    QTest::newRow("1402") << 1402 << true;
    QTest::newRow("600, time frame narrower") << 600 << false;
    QTest::newRow("320") << 320 << false;
    // ColumnWidth 9 puts the edge at 64. The last button starts at 53 and keeps 11 of ButtonWidth
    // 13; the time frame starts at 35 and keeps 29 of HalfWidth 34.
    QTest::newRow("71") << 71 << false;
    QTest::newRow("705, last button wider") << 705 << false;
}

void TestLayout::rightEdge()
{
    QFETCH(int, width);
    QFETCH(bool, keepsUnits);
    const PageLayout l = Relayout(width, 450, ProportionalWidth);
    const int r = l.weekp[6].right();
    // The seven columns set the right edge and the rows above are fitted to it; otherwise the
    // remainders of the divisions would let them end at different pixels.
    QCOMPARE(r, 1 + 7 * l.units.ColumnWidth);
    QCOMPARE(l.daywaku[6].right(), r);
    QCOMPARE(l.timewaku.right(), r);
    QCOMPARE(l.datebtn[4].right(), r);
    QCOMPARE(l.timep.right(), r - 2);
    // One differing width is enough for false, so the rows check both that uneven widths are
    // adjusted and that even ones are left alone.
    QCOMPARE(l.timewaku.width == l.units.HalfWidth && l.datebtn[4].width == l.units.ButtonWidth,
             keepsUnits);
    // Only the last button is stretched; the others keep ButtonWidth.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(l.datebtn[i].width, l.units.ButtonWidth);
    QCOMPARE(l.datewaku.width, l.units.HalfWidth);
}

void TestLayout::labelCentring_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // The two targets are the heights at which the fake width fits; the four columns after them
    // are the results. The date label sits one pixel below the centre, the day label does not.
    QTest::addColumn<int>("dateTarget");
    QTest::addColumn<int>("dayTarget");
    QTest::addColumn<int>("dateFont");
    QTest::addColumn<int>("dateTop");
    QTest::addColumn<int>("dayFont");
    QTest::addColumn<int>("dayTop");
    // 3 + (52 - 30) / 2 + 1; 115 + (52 - 41) / 2 with the remainder dropped.
    QTest::newRow("600 x 450 odd remainder") << 600 << 450 << -30 << -41 << -30 << 15 << -41 << 120;
    // Nothing fits: date 36 - 50 = -14 gives +14, day 50 - 50 = 0.
    QTest::newRow("600 x 450 nothing fits") << 600 << 450 << INT_MIN << INT_MIN << 14 << 23 << 0 << 141;
    // Labels taller than their frames: (0 - 51) / 2 is -25 toward zero, not -26.
    QTest::newRow("60 x 40 negative remainder") << 60 << 40 << 51 << 51 << 51 << -21 << 51 << -14;
}

void TestLayout::labelCentring()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, dateTarget);
    QFETCH(int, dayTarget);
    QFETCH(int, dateFont);
    QFETCH(int, dateTop);
    QFETCH(int, dayFont);
    QFETCH(int, dayTop);
    const PageLayout placed = PlaceControls(width, height);
    const PageLayout l = Relayout(width, height, FitsOnlyAt(dateTarget, dayTarget));
    QCOMPARE(l.dateFontHeight, dateFont);
    QCOMPARE(l.dayFontHeight, dayFont);
    // A label is as high as its font, whatever the sign of the font height.
    QCOMPARE(l.datep.height, std::abs(dateFont));
    QCOMPARE(l.datep.top, dateTop);
    QCOMPARE(l.timep.height, l.datep.height);
    QCOMPARE(l.timep.top, l.datep.top);
    QCOMPARE(l.dayp[0].top, dayTop);
    // All cells share one font, so the distance from frame to label found in cell 0 must hold in
    // each of them.
    const int offset = dayTop - l.daywaku[0].top;
    for (int n = 0; n < kCellCount; ++n) {
        QCOMPARE(l.dayp[n].height, std::abs(dayFont));
        QCOMPARE(l.dayp[n].top - l.daywaku[n].top, offset);
        QCOMPARE(l.dayp[n].left, placed.dayp[n].left);
        QCOMPARE(l.dayp[n].width, placed.dayp[n].width);
    }
}

void TestLayout::fitFontHeight_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("labelWidth");
    QTest::addColumn<int>("fitsFrom"); // the fake fits at heights h >= this
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("tries");
    // The heights tried are -start, -start + 1 and so on; the result is the first that fits, or
    // else the last one tried.
    QTest::newRow("first try fits") << 10 << 200 << -10 << -10 << 1;
    QTest::newRow("stops at first fit") << 30 << 200 << -19 << -19 << 12;
    QTest::newRow("nothing fits: start - 50, negated") << 60 << 200 << INT_MAX << -10 << 51;
    QTest::newRow("fits at the 51st try") << 60 << 200 << -10 << -10 << 51;
    // Same result as in the row above, but by running out of tries: the 51st is -60 + 50 = -10,
    // and -9 is not reached.
    QTest::newRow("would fit at the 52nd, not tried") << 60 << 200 << -9 << -10 << 51;
    QTest::newRow("start 30, nothing fits, ends positive") << 30 << 200 << INT_MAX << 20 << 51;
    QTest::newRow("small start passes 0 and goes positive") << 3 << 200 << 5 << 5 << 9;
    QTest::newRow("negative start") << -4 << 200 << 7 << 7 << 4;
}

void TestLayout::fitFontHeight()
{
    QFETCH(int, start);
    QFETCH(int, labelWidth);
    QFETCH(int, fitsFrom);
    QFETCH(int, result);
    QFETCH(int, tries);
    std::vector<int> asked;
    // Records the heights in the order they are asked for. A wrong sample does not fit at any
    // height, so it shows up as too many tries in the rows that should stop early.
    const TextWidthFn fake = [&](int h, std::string_view sample) {
        asked.push_back(h);
        if (sample != kDaySample)
            return kTooWide;
        // A misfit is exactly as wide as the label: only narrower fits.
        return h >= fitsFrom ? labelWidth - 1 : labelWidth;
    };
    QCOMPARE(FitFontHeight(start, labelWidth, kDaySample, fake), result);
    QCOMPARE(int(asked.size()), tries);
    for (int i = 0; i < tries; ++i)
        QCOMPARE(asked[i], -(start - i)); // one step taller per try, starting at -start
}

// Bounds that answer a try spare its measurement and never change the
// result; bounds that straddle the label's width leave it to the measurement.
void TestLayout::fitFontHeightWithBounds()
{
    const int labelWidth = 300;
    // Height 33 gives 297 + 2 = 299 and fits, 34 gives 306 and does not, so the starts 33, 34 and
    // 35 lie around the limit.
    const auto exact = [](int h) { return 9 * std::abs(h) + (h % 3 == 0 ? 2 : 0); };
    // With slack 4, height 33 has the bounds 295 to 303 and must be measured, while 34 has 302 to
    // 310 and is settled as a misfit; so one measurement is enough. With 40 several heights
    // straddle the limit.
    for (const int slack : {0, 1, 4, 40}) {
        for (const int start : {10, 33, 34, 35, 60, 3}) {
            int measured = 0;
            const TextWidthFn width = [&](int h, std::string_view) {
                ++measured;
                return exact(h);
            };
            const WidthBoundsFn bounds = [&](int h, std::string_view) {
                // Heights from 0 up get the default bounds, but these starts do not lead there:
                // each search stops at its first try or at -33.
                return h >= 0 ? WidthBounds{} : WidthBounds{exact(h) - slack, exact(h) + slack};
            };
            const int plain = FitFontHeight(start, labelWidth, kDateSample, width);
            const int triedPlain = measured;
            // Both runs share the counter, so the first total is saved and the counter cleared
            // before the second run.
            measured = 0;
            QCOMPARE(FitFontHeight(start, labelWidth, kDateSample, width, bounds), plain);
            QVERIFY(measured <= triedPlain);
            if (slack <= 4)
                QVERIFY2(measured <= 1, qPrintable(QStringLiteral("start %1: %2 measured").arg(start).arg(measured)));
        }
    }
}

void TestLayout::fontHeights_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("buttonFont");
    QTest::addColumn<int>("weekFont");
    // Buttons and headers are half of RowUnit 56 high, and their font stays 3 below that: 28 - 3 =
    // 25.
    QTest::newRow("600 x 450") << 600 << 450 << 25 << 25;
    QTest::newRow("default 320 x 240") << 320 << 240 << 11 << 11;
    // The height alone would allow 46, as in the row below with the same RowUnit 99; ButtonWidth
    // 39 and ColumnWidth 28 hold the fonts to 18 and 25.
    QTest::newRow("tall 200 x 800, width bound") << 200 << 800 << 18 << 25;
    QTest::newRow("1280 x 800") << 1280 << 800 << 46 << 46;
}

void TestLayout::fontHeights()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, buttonFont);
    QFETCH(int, weekFont);
    const PageLayout l = Relayout(width, height, ProportionalWidth);
    QCOMPARE(l.buttonFontHeight, buttonFont);
    QCOMPARE(l.weekFontHeight, weekFont);
    QVERIFY(l.buttonFontHeight > 0);
    QVERIFY(l.weekFontHeight > 0);
    // At these sizes the search must end before it reaches 0; a positive value would mean that no
    // negative height had fitted.
    QVERIFY2(l.dateFontHeight < 0, qPrintable(QString::number(l.dateFontHeight)));
    QVERIFY2(l.dayFontHeight < 0, qPrintable(QString::number(l.dayFontHeight)));
    // The fitted samples are narrower than their labels.
    QVERIFY(ProportionalWidth(l.dateFontHeight, kDateSample) < l.datep.width);
    QVERIFY(ProportionalWidth(l.dayFontHeight, kDaySample) < l.dayp[0].width);
}

void TestLayout::tinyClients_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<Rect>("datewaku");
    QTest::addColumn<Rect>("daywaku41");
    QTest::addColumn<int>("dateFont");
    QTest::addColumn<int>("dayFont");
    // Starts: date min((0 - 2) / 8, -2) = -2 and day min(-2, -2) = -2, so the
    // 51 tries run up to +52.
    QTest::newRow("0 x 0") << 0 << 0 << Rect{1, 1, 0, 0} << Rect{1, 1, 0, 0} << 52 << 52;
    QTest::newRow("1 x 1") << 1 << 1 << Rect{1, 1, 0, 0} << Rect{1, 1, 0, 0} << 52 << 52;
    // 3 / 2 leaves one pixel of HalfWidth, while 3 / 8 and 3 / 7 leave nothing.
    QTest::newRow("5 x 5") << 5 << 5 << Rect{1, 1, 1, 0} << Rect{1, 1, 0, 0} << 52 << 52;
    QTest::newRow("negative") << -30 << -30 << Rect{1, 1, 0, 0} << Rect{1, 1, 0, 0} << 52 << 52;
    // RowUnit is 3, half of it 1 and ColumnWidth 2, so cell 41 lies at 1 + 6 * 2 = 13 and 1 + 3 +
    // 1 + 1 + 5 * 3 = 21.
    QTest::newRow("20 x 30") << 20 << 30 << Rect{1, 1, 9, 3} << Rect{13, 21, 2, 3} << 52 << 52;
}

void TestLayout::tinyClients()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(Rect, datewaku);
    QFETCH(Rect, daywaku41);
    QFETCH(int, dateFont);
    QFETCH(int, dayFont);
    const PageLayout l = Relayout(width, height, NeverFits());
    QCOMPARE(l.datewaku, datewaku);
    QCOMPARE(l.daywaku[41], daywaku41);
    QCOMPARE(l.dateFontHeight, dateFont);
    QCOMPARE(l.dayFontHeight, dayFont);
    // This takes in the inner rectangles, where taking 4 off a frame 2 pixels wide must stop at 0.
    for (const Rect &r : AllRects(l)) {
        QVERIFY2(r.width >= 0 && r.height >= 0, qPrintable(describe(r)));
    }
    // The same input gives the same layout.
    const PageLayout again = Relayout(width, height, NeverFits());
    QVERIFY(AllRects(again) == AllRects(l));
}

void TestLayout::noteBand_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("first start 320 x 240") << 320 << 240;
    QTest::newRow("560 x 420") << 560 << 420;
    // The sizes press the band from different sides: here the cells are 171 wide and 24 high, in
    // the next row 28 wide and 112 high.
    QTest::newRow("wide and low 1200 x 200") << 1200 << 200;
    QTest::newRow("narrow and tall 200 x 900") << 200 << 900;
    QTest::newRow("a few pixels") << 20 << 20;
}

// With a note to show, each cell's band lies at the bottom of its inner area,
// under the number and apart from it, and its font fits the sample; without
// one the layout is what it always was.
void TestLayout::noteBand()
{
    QFETCH(int, width);
    QFETCH(int, height);
    // Six wide characters and a space make 13 half widths, so at height 10 the sample measures 65.
    const std::string_view sample = "仏滅 彼岸入り";
    const PageLayout plain = Relayout(width, height, ProportionalWidth);
    const PageLayout l = Relayout(width, height, ProportionalWidth, sample);
    QCOMPARE(plain.noteFontHeight, 0);
    for (const Rect &r : plain.daynote)
        QCOMPARE(r, Rect{});
    // An empty sample must count as no note at all.
    QCOMPARE(AllRects(Relayout(width, height, ProportionalWidth, {})), AllRects(plain));
    // The band takes its room from the number; the frames do not move.
    QCOMPARE(l.daywaku, plain.daywaku);
    for (int n = 0; n < kCellCount; ++n) {
        const Rect &note = l.daynote[n], &number = l.dayp[n], &frame = l.daywaku[n];
        const QByteArray at = QByteArray::number(n);
        QVERIFY2(note.width >= 0 && note.height >= 0 && number.height >= 0, at);
        QVERIFY2(note.height == 0 || note.top >= number.bottom(), at); // below the number, never over it
        if (note.width > 0 && note.height > 0) // inside the frame's bevel
            QVERIFY2(note.left >= frame.left && note.right() <= frame.right() && note.bottom() <= frame.bottom() - 2, at);
        // In very low cells the centred number starts above its frame even without a note, so this
        // is asked only where the plain layout keeps it inside.
        if (plain.dayp[n].top >= frame.top) // a number taller than its cell is centred on it, as always
            QVERIFY2(number.top >= frame.top, at);
        // Making room for the band may shrink the number but must not enlarge it.
        QVERIFY2(number.height <= plain.dayp[n].height, at);
    }
    // A cell too small for a band gets height 0, and then there is no width to compare.
    if (l.daynote[0].height > 0)
        QVERIFY(ProportionalWidth(l.noteFontHeight, sample) < l.daynote[0].width);
    // The number fits the room above the band.
    QVERIFY(std::abs(l.dayFontHeight) <= std::abs(plain.dayFontHeight));
}

// An application without a GUI is enough, because the widths come from functions and no real font
// is loaded. The moc file is included after the class because it holds the code for its Q_OBJECT.
QTEST_GUILESS_MAIN(TestLayout)
#include "tst_layout.moc"
