// SPDX-License-Identifier: MIT
// Layout and font fitting applied to the real widgets, and the sanity of
// stored window bounds.

#include <QFontMetrics>
#include <QPushButton>
#include <QtTest>
#include <climits>
#include <cstdlib>

#include "formfixture.h"
#include "mainwin/dayface.h"
#include "platform/fonts.h"

using namespace ondrel;
using ondrel::test::FormFixture;

namespace {

// Resizes the client area and lets the resulting events through.
void ResizeClient(TCalendarForm &form, int w, int h)
{
    form.resize(w, h);
    QTRY_COMPARE(form.size(), QSize(w, h));
    QCoreApplication::processEvents();
}

QWidget *Control(TCalendarForm &form, const QString &name)
{
    // Only the form's direct children are searched, so a widget of the same name nested deeper is
    // not picked up. A name no child has gives null, which the callers dereference at once, so the
    // names passed here must exist.
    return form.findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
}

// Where a control lies in the window: a widget's geometry, or a cell's
// rectangle on the face (daywaku<N>, dmark<N>, dayp<N>).
QRect Bounds(TCalendarForm &form, const QString &name)
{
    // Compiled once and anchored at both ends, so only cell names take the face's path: "dayp12"
    // gives the kind "dayp" and cell 12, while "datewaku" or "weekp3" falls through to the widget
    // lookup.
    static const QRegularExpression cell(QStringLiteral("^(daywaku|dmark|dayp)(\\d+)$"));
    const QRegularExpressionMatch m = cell.match(name);
    if (!m.hasMatch())
        return Control(form, name)->geometry();
    const TDayFace *face = form.dayFace();
    const int n = m.captured(2).toInt();
    const QString kind = m.captured(1);
    // The pattern admits three kinds only, so what is neither a frame nor a mark must be a number
    // and the last branch needs no test.
    const QRect r = kind == QLatin1String("daywaku") ? face->frameRect(n)
                    : kind == QLatin1String("dmark") ? face->markRect(n)
                                                     : face->numberRect(n);
    // The face reports rectangles in its own coordinates. Moving them by the face's position puts
    // them in the form's, where they compare directly with a child widget's geometry.
    return r.translated(face->pos());
}

int Measure(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}
int Measure(const QWidget *label, const QString &text) { return Measure(label->font(), text); }

// The pixel size a font ends with for a Font.Height.
int PixelSizeFor(QFont font, int height)
{
    // The font came in by value, so the caller's keeps its size. The sign of the height matters: a
    // negative one sizes the characters, a positive one the whole cell, which is why tests compare
    // through this helper and not with the bare number.
    platform::SetFontHeight(font, height);
    return font.pixelSize();
}
int PixelSizeFor(const QWidget *label, int height) { return PixelSizeFor(label->font(), height); }

} // namespace

// A slot ending in _data fills the table for the slot it is named after, which then runs once per
// row. Every test that needs a form creates its own fixture, so sizes and fonts set in one row do
// not reach the next.
class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void workedGeometry_data();
    void workedGeometry();
    void labelsCentredInTheirFrames();
    void widthMultipleOfSeventy();
    void resizeDuringLayoutBusyIsIgnored_data();
    void resizeDuringLayoutBusyIsIgnored();
    void fontsFitTheirSamples_data();
    void fontsFitTheirSamples();
    void nothingFitsTakesTheLastTry();
    void refreshAppliesFaceAndBold();
    void saneWindowBounds_data();
    void saneWindowBounds();
};

// All rows hold for a 600 x 450 client. Less a 1 pixel margin on each side that is 598 x 448: a
// column is 598 / 7 = 85, a full row 448 / 8 = 56, and the buttons and headers take half a row,
// 28.
void TestLayout::workedGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("datewaku") << "datewaku" << QRect(1, 1, 299, 56);
    // The headers end at 1 + 7 x 85 = 596. The time frame starts at 300 and stops there too, so it
    // is 296 wide and not 299 like the date's.
    QTest::newRow("timewaku ends at the headers") << "timewaku" << QRect(300, 1, 296, 56);
    QTest::newRow("datebtn0") << "datebtn0" << QRect(1, 57, 119, 28);
    QTest::newRow("datebtn1") << "datebtn1" << QRect(120, 57, 119, 28);
    QTest::newRow("datebtn2") << "datebtn2" << QRect(239, 57, 119, 28);
    QTest::newRow("datebtn3") << "datebtn3" << QRect(358, 57, 119, 28);
    QTest::newRow("datebtn4") << "datebtn4" << QRect(477, 57, 119, 28);
    QTest::newRow("weekp0") << "weekp0" << QRect(1, 85, 85, 28);
    QTest::newRow("weekp3") << "weekp3" << QRect(256, 85, 85, 28);
    QTest::newRow("weekp6") << "weekp6" << QRect(511, 85, 85, 28);
    QTest::newRow("daywaku0") << "daywaku0" << QRect(1, 113, 85, 56);
    QTest::newRow("daywaku6") << "daywaku6" << QRect(511, 113, 85, 56);
    QTest::newRow("daywaku7 starts row 1") << "daywaku7" << QRect(1, 169, 85, 56);
    // Cell 41 is column 6 of row 5: x = 1 + 6 x 85 = 511 and y = 113 + 5 x 56 = 393.
    QTest::newRow("daywaku41") << "daywaku41" << QRect(511, 393, 85, 56);
    // A mark lies 2 pixels inside its frame on every side, so 85 x 56 becomes 81 x 52.
    QTest::newRow("dmark0") << "dmark0" << QRect(3, 115, 81, 52);
    QTest::newRow("dmark41") << "dmark41" << QRect(513, 395, 81, 52);
}

void TestLayout::workedGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    FormFixture f;
    TCalendarForm &form = f.create();
    ResizeClient(form, 600, 450);
    QCOMPARE(Bounds(form, name), rect);
}

// Heights follow the fitted fonts; the date label sits one pixel lower
// than centred, the day labels exactly centred with truncation.
void TestLayout::labelsCentredInTheirFrames()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    ResizeClient(form, 600, 450);
    const QWidget *datep = Control(form, "datep"), *timep = Control(form, "timep");
    const int dateHeight = std::abs(form.pageLayout().dateFontHeight);
    QCOMPARE(datep->font().pixelSize(), PixelSizeFor(datep, form.pageLayout().dateFontHeight));
    // With a text height of 36, for example, y is 1 + 2 + (52 - 36) / 2 + 1 = 12. The width is the
    // frame's 299 less 2 pixels at each side.
    QCOMPARE(datep->geometry(), QRect(3, 1 + 2 + (56 - 4 - dateHeight) / 2 + 1, 295, dateHeight));
    QCOMPARE(timep->geometry(), QRect(302, datep->y(), 292, dateHeight));
    QCOMPARE(timep->font(), datep->font());
    const int dayHeight = std::abs(form.pageLayout().dayFontHeight);
    // The first cell, one from the middle and the last, so that an error adding up over rows or
    // columns shows.
    for (int n : {0, 20, 41}) {
        const QRect frame = f.day(n).frame();
        QCOMPARE(f.day(n).geometry(),
                 QRect(frame.x() + 2, frame.y() + 2 + (frame.height() - 4 - dayHeight) / 2, 81, dayHeight));
    }
    QCOMPARE(f.face()->dayFont().pixelSize(), PixelSizeFor(f.face()->dayFont(), form.pageLayout().dayFontHeight));
}

void TestLayout::widthMultipleOfSeventy()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    // 700 divides by 2, 5 and 7 without a remainder, so here the time frame keeps its full half
    // and the buttons and the headers both end at 701.
    ResizeClient(form, 702, 450); // 700 = 10 x 70
    QCOMPARE(Control(form, "timewaku")->width(), 350);
    QCOMPARE(Control(form, "datebtn4")->width(), 140);
    // QRect::right() is the last column inside the rectangle, hence the 1 added to get the edge, 1
    // + 7 x 100.
    QCOMPARE(Control(form, "weekp6")->geometry().right() + 1, 701);
}

void TestLayout::resizeDuringLayoutBusyIsIgnored_data()
{
    QTest::addColumn<int>("busy");
    QTest::newRow("loading or refreshing") << 1;
    QTest::newRow("resizing") << 2;
}

void TestLayout::resizeDuringLayoutBusyIsIgnored()
{
    QFETCH(int, busy);
    FormFixture f;
    TCalendarForm &form = f.create();
    ResizeClient(form, 600, 450);
    const QRect before = Bounds(form, "daywaku41");
    // Set by hand to stand for a layout under way. The resize below must then move nothing and
    // must also leave the flag as it was, since clearing it belongs to whoever set it.
    form.LayoutBusy = busy;
    ResizeClient(form, 400, 300);
    QCOMPARE(Bounds(form, "daywaku41"), before);
    QCOMPARE(form.LayoutBusy, busy);
    form.LayoutBusy = 0;
    // The form is already 400 x 300, and Qt sends no resize event for an unchanged size, so the
    // height has to differ for the layout to run again.
    ResizeClient(form, 400, 320);
    // 318 / 8 gives rows of 39, half of that is 19, and 398 / 7 gives columns of 56. The first
    // cell is below the date row and two half rows, at y = 78.
    QCOMPARE(Bounds(form, "daywaku0"), QRect(1, 1 + 39 + 2 * 19, 56, 39));
    QCOMPARE(form.LayoutBusy, 0);
}

void TestLayout::fontsFitTheirSamples_data()
{
    QTest::addColumn<QSize>("client");
    QTest::addColumn<bool>("bold");
    QTest::newRow("first start 320x240") << QSize(320, 240) << false;
    QTest::newRow("small 160x120") << QSize(160, 120) << false;
    QTest::newRow("600x450") << QSize(600, 450) << false;
    QTest::newRow("600x450 bold") << QSize(600, 450) << true;
    QTest::newRow("tall and narrow 200x900") << QSize(200, 900) << false;
    QTest::newRow("wide and flat 1500x200") << QSize(1500, 200) << true;
    QTest::newRow("1024x768") << QSize(1024, 768) << false;
    QTest::newRow("full HD 1920x1080") << QSize(1920, 1080) << false;
    QTest::newRow("full HD bold") << QSize(1920, 1080) << true;
}

// Each fitted text is narrower than its label, and one pixel more would not
// be (unless the start height already fitted); buttons and headers keep
// their cell heights within their boxes.
void TestLayout::fontsFitTheirSamples()
{
    QFETCH(QSize, client);
    QFETCH(bool, bold);
    FormFixture f;
    TCalendarForm &form = f.create();
    form.fontOptions().fontBold = bold ? 1 : 0;
    // Bold is applied before the resize, so the fit under test measures the wider bold glyphs.
    form.RefreshAll(0);
    ResizeClient(form, client.width(), client.height());

    struct Fitted {
        const char *label;
        QString sample;
        // The height the fit begins at, worked out here again from the layout. A text that ends at
        // this height was not limited by its width.
        int start;
        QFont font;
        QRect bounds;
    };
    const core::PageLayout &l = form.pageLayout();
    // For a label 295 wide in a frame 56 high, the date starts at min(293 / 8, 56 - 4 - 2) =
    // min(36, 50) = 36.
    const Fitted fitted[] = {
        {"datep", QStringLiteral("8888年88月88日"),
         std::min((l.datep.width - 2) / 8, Control(form, "datewaku")->height() - 4 - 2),
         Control(form, "datep")->font(), Control(form, "datep")->geometry()},
        {"dayp0", QStringLiteral("88"), std::min(l.dayp[0].width - 2, l.daywaku[0].height - 4 - 2),
         f.face()->dayFont(), f.day(0).geometry()},
    };
    for (const Fitted &fit : fitted) {
        QCOMPARE(fit.font.bold(), bold);
        const int width = Measure(fit.font, fit.sample);
        QVERIFY2(width < fit.bounds.width(),
                 qPrintable(QStringLiteral("%1: %2 >= %3").arg(fit.label).arg(width).arg(fit.bounds.width())));
        // A fitted label is exactly as high as its font height, so its bounds tell which height
        // the fit chose.
        const int height = fit.bounds.height();
        QVERIFY(height > 0);
        if (height < fit.start) {
            QFont larger = fit.font;
            // Negative, as the fitted heights are at these sizes: one pixel more of character
            // height, which must already be too wide.
            platform::SetFontHeight(larger, -(height + 1));
            QVERIFY2(QFontMetrics(larger).horizontalAdvance(fit.sample) >= fit.bounds.width(),
                     qPrintable(QStringLiteral("%1 could be larger").arg(fit.label)));
        }
    }

    const QWidget *button = Control(form, "datebtn0");
    // At 600 x 450 this is min((119 - 3) / 2, 28 - 3) = min(58, 25) = 25. It is a cell height, so
    // the font's full line height is checked against it below.
    const int buttonCell = std::min((button->width() - 3) / 2, button->height() - 3);
    QCOMPARE(l.buttonFontHeight, buttonCell);
    for (int i = 0; i < 5; ++i) {
        const QWidget *b = Control(form, QStringLiteral("datebtn%1").arg(i));
        QVERIFY(QFontMetrics(b->font()).height() <= buttonCell);
        QCOMPARE(b->font(), button->font());
        QVERIFY(!b->font().bold()); // the form's style, not the labels'
        QVERIFY(!b->font().underline()); // nor the window's own
    }
    const QWidget *header = Control(form, "weekp0");
    // Unlike a button's, a header's width is not halved.
    const int headerCell = std::min(header->width() - 3, header->height() - 3);
    for (int i = 0; i < 7; ++i) {
        const QFont font = Control(form, QStringLiteral("weekp%1").arg(i))->font();
        QVERIFY(QFontMetrics(font).height() <= headerCell);
        QVERIFY(!font.bold() && !font.underline());
    }
}

// A window too small for any text ends with the 51st height tried: the start
// value less 50, negated. From a negative start that is a positive height,
// a cell height, and the labels take its magnitude.
void TestLayout::nothingFitsTakesTheLastTry()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    // A row is (10 - 2) / 8 = 1 pixel high, less than the 4 its insets take, so the inner height
    // is held at 0. From a start of -2 the last try is -(-2 - 50) = 52.
    ResizeClient(form, 12, 10);
    // Inner widths and heights of 0 make the start -2 for both fitted labels.
    QCOMPARE(form.pageLayout().dayFontHeight, 52);
    QCOMPARE(form.pageLayout().dateFontHeight, 52);
    QCOMPARE(f.day(0).height(), 52);
    QCOMPARE(f.face()->dayFont().pixelSize(), PixelSizeFor(f.face()->dayFont(), 52));
    QVERIFY(QFontMetrics(f.face()->dayFont()).height() <= 52);
    QCOMPARE(Control(form, "datep")->height(), 52);
    QCOMPARE(Control(form, "timep")->font(), Control(form, "datep")->font());
    // Subtracting the insets from such small boxes would go below 0, so no width or height may
    // come out negative.
    for (QWidget *w : form.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        QVERIFY(w->width() >= 0 && w->height() >= 0);
    for (int n = 0; n < 42; ++n)
        for (const QRect &r : {f.face()->frameRect(n), f.face()->markRect(n), f.face()->numberRect(n)})
            QVERIFY(r.width() >= 0 && r.height() >= 0);
    // And back to a normal size, everything fits again.
    ResizeClient(form, 320, 240);
    // The height of 52 must not stick: the next layout fits again from a start of its own.
    QVERIFY(Measure(f.face()->dayFont(), QStringLiteral("88")) < f.day(0).width());
}

void TestLayout::refreshAppliesFaceAndBold()
{
    FormFixture f;
    TCalendarForm &form = f.create();
    ResizeClient(form, 600, 450);
    const QFont buttonBefore = Control(form, "datebtn0")->font();
    form.fontOptions().fontName = "IPAPMincho";
    form.fontOptions().fontBold = 1;
    // The client size stays the same, so the refresh alone has to apply the new face and fit the
    // text again.
    form.RefreshAll(0);
    const QFont fonts[] = {Control(form, "datep")->font(), Control(form, "timep")->font(), f.face()->dayFont()};
    for (const QFont &font : fonts) {
        // The first family is the chosen one; entries after it would be fallbacks.
        QCOMPARE(font.families().value(0), QStringLiteral("IPAPMincho"));
        QVERIFY(font.bold());
        QVERIFY(!font.underline()); // the window's underline is not a style the options give
    }
    QCOMPARE(Control(form, "datebtn0")->font(), buttonBefore);
    QVERIFY(Measure(Control(form, "datep"), QStringLiteral("8888年88月88日")) < Control(form, "datep")->width());
}

void TestLayout::saneWindowBounds_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<bool>("twoScreens"); // a second screen right of the first
    // A window sharing no pixel with any screen goes here and keeps its size, once that is
    // limited.
    const QRect moved(0, 30, 320, 240);   // the primary screen's available top-left
    QTest::newRow("on screen") << 10 << 20 << 320 << 240 << QRect(10, 20, 320, 240) << false;
    QTest::newRow("partly off the left and top") << -100 << -50 << 320 << 240
                                                 << QRect(-100, -50, 320, 240) << false;
    QTest::newRow("partly off the right") << 1200 << 700 << 320 << 240 << QRect(1200, 700, 320, 240)
                                          << false;
    QTest::newRow("wholly right of the screen") << 5000 << 10 << 320 << 240 << moved << false;
    QTest::newRow("wholly above") << 10 << -500 << 320 << 240 << moved << false;
    // -320 + 320 = 0, so the window ends just before column 0 and no pixel of it shows.
    QTest::newRow("touching the edge from outside") << -320 << 0 << 320 << 240 << moved << false;
    QTest::newRow("touching the right edge from outside") << 1280 << 0 << 320 << 240 << moved << false;
    QTest::newRow("touching the bottom edge from outside") << 10 << 800 << 320 << 240 << moved << false;
    // Column 1279 is the last one on the screen, and one visible column is enough to leave the
    // window where it is.
    QTest::newRow("one pixel in from the right") << 1279 << 0 << 320 << 240 << QRect(1279, 0, 320, 240)
                                                 << false;
    QTest::newRow("on the second screen") << 1500 << 100 << 320 << 240 << QRect(1500, 100, 320, 240)
                                          << true;
    QTest::newRow("beyond both screens") << 3000 << 100 << 320 << 240 << moved << true;
    // Sizes of 0 and below become 1 before the position is judged, so this window still counts as
    // on screen.
    QTest::newRow("zero size") << 10 << 10 << 0 << 0 << QRect(10, 10, 1, 1) << false;
    QTest::newRow("negative size") << 10 << 10 << -5 << -300 << QRect(10, 10, 1, 1) << false;
    // Each dimension is limited to four times the screens' extent, here 5120 x 3200. With two
    // screens side by side the width counts both: 4 x (1280 + 1024) = 9216.
    QTest::newRow("huge size") << 0 << 0 << 100000 << 100000 << QRect(0, 0, 4 * 1280, 4 * 800) << false;
    QTest::newRow("huge size across two screens") << 0 << 0 << 100000 << 100 << QRect(0, 0, 4 * 2304, 100)
                                                  << true;
    // Left plus width does not fit in an int here, so the edges cannot be compared in plain int
    // arithmetic.
    QTest::newRow("extreme position") << INT_MAX << INT_MIN << 320 << 240 << moved << false;
    // Both rules at once: the width rises to 1 and the height drops to 3200, then the window is
    // moved because it lies far to the left.
    QTest::newRow("extreme numbers") << INT_MIN << 0 << INT_MIN << INT_MAX << QRect(0, 30, 1, 3200)
                                     << false;
}

void TestLayout::saneWindowBounds()
{
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QRect, expected);
    QFETCH(bool, twoScreens);
    std::vector<QRect> screens = {QRect(0, 0, 1280, 800)};
    if (twoScreens)
        screens.push_back(QRect(1280, 0, 1024, 768));
    // The full screens decide whether a window is visible; this area only says where to move one
    // that is not. A window at y = 20, partly under the panel, therefore stays put.
    const QRect available(0, 30, 1280, 770); // a panel along the top
    QCOMPARE(SaneWindowBounds(left, top, width, height, screens, available), expected);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
