// SPDX-License-Identifier: MIT
// The event markers' places in a day cell: clear of the number at every
// size, in the top right corner, and none where there is no room.

#include <QtTest>

#include <cstdlib>
#include <vector>

#include "calendars/eventmarkers.h"
#include "core/layout.h"

using namespace ondrel::core;
using namespace ondrel::calendars;

Q_DECLARE_METATYPE(Rect)

namespace {

bool Overlap(const Rect &a, const Rect &b)
{
    return a.left < b.right() && b.left < a.right() && a.top < b.bottom() && b.top < a.bottom();
}

bool Inside(const Rect &r, const Rect &outer)
{
    return r.left >= outer.left && r.top >= outer.top && r.right() <= outer.right()
           && r.bottom() <= outer.bottom();
}

// What every placement must hold, whatever the cell; empty result aside.
void CheckPlacement(const std::vector<Rect> &places, const Rect &inner, const Rect &ink, int count)
{
    if (places.empty())
        return;
    QCOMPARE(int(places.size()), count);
    int right = inner.left, top = inner.bottom();
    for (std::size_t i = 0; i < places.size(); ++i) {
        const Rect &s = places[i];
        QVERIFY2(Inside(s, inner), "inside the cell's inner area");
        QVERIFY2(!Overlap(s, ink), "clear of the day number");
        QCOMPARE(s.width, s.height);
        QVERIFY(s.width >= kMinMarkerSide && s.width <= kMaxMarkerSide);
        QCOMPARE(s.width, places[0].width);
        for (std::size_t j = 0; j < i; ++j)
            QVERIFY2(!Overlap(s, places[j]), "places apart");
        right = std::max(right, s.right());
        top = std::min(top, s.top);
    }
    // The top right corner of whichever strip they took.
    QCOMPARE(right, inner.right());
    QCOMPARE(top, inner.top);
}

} // namespace

class TestEventMarkers : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void clearOfTheNumberInEveryLayout();
};

void TestEventMarkers::placement_data()
{
    QTest::addColumn<Rect>("inner");
    QTest::addColumn<Rect>("ink");
    QTest::addColumn<int>("places");
    QTest::addColumn<int>("side"); // 0: none placed
    QTest::addColumn<bool>("row");  // all on one line across (else down)

    // A wide cell with a number filling its height: a column right of it.
    QTest::newRow("wide cell, four") << Rect{0, 0, 75, 40} << Rect{25, 0, 25, 40} << 4 << 8 << false;
    // The same with room for a row right of the number: a row wins a tie.
    QTest::newRow("wide strip, one") << Rect{0, 0, 75, 40} << Rect{20, 0, 25, 40} << 1 << 8 << true;
    // A tall narrow cell: the number takes the width, the row goes above it.
    QTest::newRow("tall cell, three") << Rect{0, 0, 40, 90} << Rect{0, 30, 40, 30} << 3 << 8 << true;
    QTest::newRow("large cell, side capped") << Rect{0, 0, 260, 120} << Rect{80, 10, 100, 100} << 4 << 12 << true;
    // Nowhere: the number fills the inner area, or the cell is a few pixels.
    QTest::newRow("number fills the cell") << Rect{0, 0, 30, 20} << Rect{0, 0, 30, 20} << 2 << 0 << true;
    QTest::newRow("tiny cell") << Rect{0, 0, 3, 3} << Rect{1, 1, 1, 1} << 1 << 0 << true;
    QTest::newRow("empty inner area") << Rect{5, 5, 0, 0} << Rect{} << 1 << 0 << true;
    QTest::newRow("no places") << Rect{0, 0, 75, 40} << Rect{25, 0, 25, 40} << 0 << 0 << true;
    QTest::newRow("too many places") << Rect{0, 0, 75, 40} << Rect{25, 0, 25, 40} << 5 << 0 << true;
    // An ink rectangle reaching past the inner area (glyphs cut by the
    // frame) leaves only what lies beyond it.
    QTest::newRow("ink past the top") << Rect{0, 0, 60, 40} << Rect{10, -3, 30, 50} << 4 << 8 << false;
}

void TestEventMarkers::placement()
{
    QFETCH(Rect, inner);
    QFETCH(Rect, ink);
    QFETCH(int, places);
    QFETCH(int, side);
    QFETCH(bool, row);
    const std::vector<Rect> placed = PlaceEventMarkers(inner, ink, places);
    if (side == 0) {
        QVERIFY(placed.empty());
        return;
    }
    CheckPlacement(placed, inner, ink, places);
    QCOMPARE(placed[0].width, side);
    for (const Rect &r : placed)
        QCOMPARE(row ? r.top : r.left, row ? placed[0].top : placed[0].left);
    // The first slot first in reading order, the "+" slot last.
    if (places > 1)
        QVERIFY(row ? placed[0].left < placed[1].left : placed[0].top < placed[1].top);
}

// Every cell of real layouts from a thumbnail to a large screen, with a
// number as wide as its height ("88" in a face of half-width digits),
// centred as the face draws it: the markers never touch it. Where the
// number fills its cell (cells about as wide as tall) none fit; a window of
// the usual landscape shapes, the first start's 320 x 240 included, has
// room for all four slots.
void TestEventMarkers::clearOfTheNumberInEveryLayout()
{
    const TextWidthFn width = [](int h, std::string_view s) { return std::abs(h) * int(s.size()) / 2; };
    auto cell = [&](int w, int h, Rect &inner, Rect &ink) {
        const PageLayout l = Relayout(w, h, width);
        const int textHeight = std::abs(l.dayFontHeight);
        const Rect &number = l.dayp[0];
        const int textWidth = width(l.dayFontHeight, kDaySample);
        ink = Rect{number.left + (number.width - textWidth) / 2 - 1, number.top - 1, textWidth + 2,
                   std::min(textHeight, number.height) + 2};
        const Rect &f = l.daywaku[0];
        inner = Rect{f.left + 5, f.top + 5, std::max(0, f.width - 11), std::max(0, f.height - 11)};
    };
    for (int w = 40; w <= 2600; w += 37) {
        for (int h = 30; h <= 1700; h += 53) {
            Rect inner, ink;
            cell(w, h, inner, ink);
            for (int places = 1; places <= kMaxCalendarMarkers + 1; ++places)
                CheckPlacement(PlaceEventMarkers(inner, ink, places), inner, ink, places);
        }
    }
    const QSize landscape[] = {{320, 240}, {600, 450}, {800, 480}, {1920, 1080}, {2560, 1600}};
    for (const QSize &size : landscape) {
        Rect inner, ink;
        cell(size.width(), size.height(), inner, ink);
        QVERIFY2(!PlaceEventMarkers(inner, ink, 4).empty(),
                 qPrintable(QStringLiteral("room for four at %1 x %2").arg(size.width()).arg(size.height())));
    }
}

QTEST_GUILESS_MAIN(TestEventMarkers)
#include "tst_eventmarkers.moc"
