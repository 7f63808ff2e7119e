// SPDX-License-Identifier: MIT
// The user's calendars on the page: markers on the days that have events,
// drawn clear of the number, the frame and the focus frame at any size and
// scale; the events as the hint's last lines and in the cell's name; the
// Event Reminders toggle.

#include <QAccessible>
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <memory>

#include "../dayindexfixture.h"
#include "core/layout.h"
#include "formfixture.h"
#include "mainwin/dayface.h"
#include "mainwin/windowmenus.h"
#include "menuitem.h"
#include "platform/fonts.h"

using namespace ondrel;
using ondrel::test::FixtureIndex;
using ondrel::test::FormFixture;
using ondrel::test::MenuItem;
using ondrel::test::StartedProfile;

namespace {

constexpr uint32_t kWork = 0x2060E0, kFamily = 0xE04020, kClub = 0x20A040, kOther = 0xA020A0;

// May 2026: 旅行 over Golden Week, a working day, a crowded one.
std::shared_ptr<FixtureIndex> MayEvents()
{
    auto index = std::make_shared<FixtureIndex>();
    index->add(2026, 5, 5, "旅行", "家族", 2, kFamily, 0, 1440, true)
        .add(2026, 5, 12, "会議", "仕事", 1, kWork, 600, 660)
        .add(2026, 5, 20, "a", "仕事", 1, kWork, 540, 600)
        .add(2026, 5, 20, "b", "家族", 2, kFamily, 720, 780)
        .add(2026, 5, 20, "c", "部活", 3, kClub, 900, 960)
        .add(2026, 5, 20, "d", "その他", 4, kOther, 1000, 1100)
        .add(2026, 6, 1, "月初", "仕事", 1, kWork, 540, 570);
    return index;
}

// The face painted into an image at ratio over a plain grey, as the window
// paints it over its wallpaper.
QImage Paint(TDayFace &face, qreal ratio)
{
    QImage image(face.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(0x70, 0x70, 0x70));
    face.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The logical pixels device pixel x, y touches at ratio.
QRect Logical(int x, int y, qreal ratio)
{
    const QPoint from(int(x / ratio), int(y / ratio));
    const QPoint to(int((x + 0.999) / ratio), int((y + 0.999) / ratio));
    return QRect(from, to);
}

} // namespace

class TestCalendarEvents : public QObject {
    Q_OBJECT
private slots:
    void markersOnTheDaysWithEvents();
    void hintsListEventsAfterHolidayAndComment();
    void accessibleNameIncludesEvents();
    void noIndexLeavesThePageAsItWas();
    void markersNeverCoverNumberOrFrames_data();
    void markersNeverCoverNumberOrFrames();
    void markersStayOnTheBlinkingNumber();
    void eventRemindersToggle();
};

void TestCalendarEvents::markersOnTheDaysWithEvents()
{
    FormFixture f({2026, 5, 15, 9, 0, 0});
    f.create();
    f.form->showEvents(MayEvents());
    for (int d = 1; d <= 31; ++d) {
        const calendars::DayMarkers m = f.face()->eventMarkers(f.cellOf(d));
        switch (d) {
        case 5:
            QCOMPARE(m.colours, std::vector<uint32_t>{kFamily});
            break;
        case 12:
            QCOMPARE(m.colours, std::vector<uint32_t>{kWork});
            break;
        case 20: // four calendars: three and the "+"
            QCOMPARE(m.colours, (std::vector<uint32_t>{kWork, kFamily, kClub}));
            QVERIFY(m.more);
            break;
        default:
            QVERIFY2(m.colours.empty() && !m.more, qPrintable(QString::number(d)));
        }
    }
    // Cells outside the month carry none, whatever the index holds.
    for (int n = 0; n < core::kCellCount; ++n)
        if (f.face()->caption(n).isEmpty())
            QVERIFY(f.face()->eventMarkers(n).colours.empty());

    // The next page shows its own days' events, and May's are gone.
    f.form->datebtn3Click();
    QCOMPARE(f.face()->eventMarkers(f.cellOf(1)).colours, std::vector<uint32_t>{kWork});
    QVERIFY(f.face()->eventMarkers(f.cellOf(20)).colours.empty());
    // So does the same month of another year.
    f.form->datebtn1Click();
    f.form->datebtn4Click();
    QVERIFY(f.face()->eventMarkers(f.cellOf(20)).colours.empty());
}

void TestCalendarEvents::hintsListEventsAfterHolidayAndComment()
{
    // 5 May 2026: こどもの日, with a comment of the user's own.
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, true) + "[Month5]\r\n5=00 \x83\x4C\x83\x83\x83\x93\x83\x76\r\n");
    f.create();
    const QString before = f.day(f.cellOf(5)).toolTip();
    QVERIFY(before.startsWith(QStringLiteral("こどもの日\n")));
    f.form->showEvents(MayEvents());
    QCOMPARE(f.day(f.cellOf(5)).toolTip(), before + QStringLiteral("\n終日 旅行（家族）"));
    // A day with only events: their lines alone, all-day first then by time.
    QCOMPARE(f.day(f.cellOf(12)).toolTip(), QStringLiteral("10:00–11:00 会議（仕事）"));
    QCOMPARE(f.day(f.cellOf(20)).toolTip().split('\n').size(), 4);
    QCOMPARE(f.day(f.cellOf(13)).toolTip(), QString());
    // The editor's close redecorates: the events stay after the comment.
    f.form->DecorateDays();
    QCOMPARE(f.day(f.cellOf(5)).toolTip(), before + QStringLiteral("\n終日 旅行（家族）"));
    // A new snapshot without that day's events takes them away again.
    auto later = std::make_shared<FixtureIndex>();
    later->add(2026, 5, 12, "会議", "仕事", 1, kWork, 660, 720);
    f.form->showEvents(later);
    QCOMPARE(f.day(f.cellOf(5)).toolTip(), before);
    QVERIFY(f.face()->eventMarkers(f.cellOf(5)).colours.empty());
    QCOMPARE(f.day(f.cellOf(12)).toolTip(), QStringLiteral("11:00–12:00 会議（仕事）"));
}

void TestCalendarEvents::accessibleNameIncludesEvents()
{
    FormFixture f({2026, 5, 15, 9, 0, 0});
    f.create();
    f.form->showEvents(MayEvents());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(f.face());
    QVERIFY(face);
    QAccessibleInterface *cell = face->child(f.cellOf(12));
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("5月12日 火曜日 10:00–11:00 会議（仕事）"));
}

// No calendar, or calendars gone: the hints and marks the decoration makes,
// nothing else, and a page change asks no index.
void TestCalendarEvents::noIndexLeavesThePageAsItWas()
{
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, true));
    f.create();
    QStringList hints;
    for (int n = 0; n < core::kCellCount; ++n)
        hints << f.day(n).toolTip();
    auto index = MayEvents();
    f.form->showEvents(index);
    QVERIFY(index->asked > 0);
    f.form->showEvents(nullptr);
    for (int n = 0; n < core::kCellCount; ++n) {
        QCOMPARE(f.day(n).toolTip(), hints.at(n));
        QVERIFY(f.face()->eventMarkers(n).colours.empty());
    }
    const int asked = index->asked;
    f.form->datebtn3Click();
    QCOMPARE(index->asked, asked);
}

void TestCalendarEvents::markersNeverCoverNumberOrFrames_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<qreal>("ratio");
    QTest::newRow("first start, 320 x 240") << QSize(320, 240) << 1.0;
    QTest::newRow("600 x 450") << QSize(600, 450) << 1.0;
    QTest::newRow("600 x 450 at 2x") << QSize(600, 450) << 2.0;
    QTest::newRow("320 x 240 at 1.5x") << QSize(320, 240) << 1.5;
    QTest::newRow("tall, 300 x 700") << QSize(300, 700) << 1.0;
    QTest::newRow("large, 1920 x 1080") << QSize(1920, 1080) << 1.0;
    QTest::newRow("tiny, 90 x 70") << QSize(90, 70) << 1.0;
}

// The same face painted with and without markers differs only inside the
// marker slots, which lie clear of each number's glyphs, inside the focus
// frame; the slots hold the calendars' colours; the hatch still shows
// around them.
void TestCalendarEvents::markersNeverCoverNumberOrFrames()
{
    QFETCH(QSize, window);
    QFETCH(qreal, ratio);
    // The window's own face, fonts fitted to its size as at any resize;
    // cell 9 selected with its focus frame, and hatched.
    FormFixture f({2026, 5, 15, 9, 0, 0}, StartedProfile({}, {}, false) + "[Month5]\r\n5=01 x\r\n");
    f.create();
    f.form->resize(window);
    f.form->Relayout();
    TDayFace &face = *f.face();
    const int marked = f.cellOf(5);
    face.setSelection(marked, true);
    QCOMPARE(face.markStyle(marked), bsDiagCross);

    const QImage centred = Paint(face, ratio);
    face.setMarkerRoom(true);
    const QImage plain = Paint(face, ratio);
    const calendars::DayMarkers four{{kWork, kFamily, kClub}, true};
    for (int n = 0; n < TDayFace::kCells; ++n)
        face.setEventMarkers(n, n % 2 ? four : calendars::DayMarkers{{kFamily}, false});
    const QImage withMarkers = Paint(face, ratio);
    QCOMPARE(plain.size(), withMarkers.size());

    QRegion markerArea;
    int placed = 0;
    for (int n = 0; n < TDayFace::kCells; ++n) {
        const std::vector<QRect> rects = face.eventMarkerRects(n);
        const QRect frame = face.frameRect(n);
        const QRect inner = frame.adjusted(4, 4, -5, -5); // inside the focus frame's line
        for (const QRect &r : rects) {
            QVERIFY2(inner.contains(r), "inside the focus frame");
            QVERIFY2(!r.intersects(face.numberInk(n)), "clear of the number");
            markerArea += r;
        }
        placed += rects.empty() || face.caption(n).isEmpty() ? 0 : 1;
    }
    int days = 0;
    for (int n = 0; n < TDayFace::kCells; ++n)
        days += face.caption(n).isEmpty() ? 0 : 1;
    if (window.width() >= 300 && window.height() >= 240)
        QCOMPARE(placed, days);

    // Outside the slots not a device pixel changed: numbers, bevels, the
    // focus frame and the hatch are as they were.
    int differing = 0, colourSeen = 0;
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == withMarkers.pixel(x, y))
                continue;
            ++differing;
            QVERIFY2(markerArea.intersects(Logical(x, y, ratio)),
                     qPrintable(QStringLiteral("pixel %1,%2 changed outside the markers").arg(x).arg(y)));
            if (withMarkers.pixel(x, y) == (0xFF000000 | kFamily))
                ++colourSeen;
        }
    }
    QCOMPARE(differing > 0, placed > 0);
    QCOMPARE(colourSeen > 0, placed > 0);
    // The hatch of the marked day shows beside its markers.
    const QRect hatch = face.markRect(marked);
    const QRgb green = 0xFF008000;
    int hatchSeen = 0;
    for (int y = int(hatch.top() * ratio); y < int(hatch.bottom() * ratio); ++y)
        for (int x = int(hatch.left() * ratio); x < int(hatch.right() * ratio); ++x)
            if (!markerArea.intersects(Logical(x, y, ratio)) && withMarkers.pixel(x, y) == green)
                ++hatchSeen;
    QVERIFY(hatchSeen > 0);
    // Making room moved the numbers, never the frames or the hatch: only
    // pixels inside the number rectangles differ from the centred face.
    QRegion numbers;
    for (int n = 0; n < TDayFace::kCells; ++n)
        numbers += face.numberRect(n);
    for (int y = 0; y < plain.height(); y += 1)
        for (int x = 0; x < plain.width(); x += 1)
            if (centred.pixel(x, y) != plain.pixel(x, y))
                QVERIFY2(numbers.intersects(Logical(x, y, ratio)), "only the numbers moved");
}

// Today's number at a large size is blitted from a picture at each tick;
// its cell's markers are drawn over it all the same, where a full paint
// draws them.
void TestCalendarEvents::markersStayOnTheBlinkingNumber()
{
    FormFixture f({2026, 5, 15, 9, 0, 0});
    f.create();
    f.form->resize(1920, 1080);
    f.form->Relayout();
    TDayFace &face = *f.face();
    face.setMarkerRoom(true);
    const int today = f.cellOf(15);
    face.setEventMarkers(today, calendars::DayMarkers{{kFamily, kWork}, false});
    face.setBlinkCell(today);
    const QRect number = face.numberRect(today);
    const std::vector<QRect> rects = face.eventMarkerRects(today);
    QCOMPARE(rects.size(), std::size_t(2));
    QVERIFY(number.intersects(rects[0]));

    QImage full(face.size(), QImage::Format_ARGB32_Premultiplied), tick(face.size(), QImage::Format_ARGB32_Premultiplied);
    full.fill(Qt::gray);
    tick.fill(Qt::gray);
    face.render(&full, QPoint(), QRegion(), QWidget::DrawChildren);
    face.render(&tick, number.topLeft(), QRegion(number), QWidget::DrawChildren); // what a tick repaints
    const QRect shared = number & rects[0];
    int family = 0;
    for (int y = shared.top(); y <= shared.bottom(); ++y)
        for (int x = shared.left(); x <= shared.right(); ++x) {
            QCOMPARE(tick.pixel(x, y), full.pixel(x, y));
            family += tick.pixel(x, y) == (0xFF000000 | kFamily) ? 1 : 0;
        }
    QVERIFY(family > 0);
}

// Off at first and not written; written once flipped, as the other toggles.
void TestCalendarEvents::eventRemindersToggle()
{
    FormFixture f;
    f.create();
    QCOMPARE(f.form->EventRemindersOn, 0);
    QVERIFY(!f.form->menus()->isChecked(CmdEventReminders));
    QVERIFY(MenuItem(f.form->menus()->mainMenu(), CmdEventReminders));
    QVERIFY(MenuItem(f.form->menus()->appMenu(), CmdEventReminders));
    QCOMPARE(MenuItem(f.form->menus()->mainMenu(), CmdCalendars)->text(), QStringLiteral("Calendars…"));
    QVERIFY(f.store.getString("Option Seting", "EventReminders", "none") == "none");
    MenuItem(f.form->menus()->mainMenu(), CmdEventReminders)->trigger();
    QCOMPARE(f.form->EventRemindersOn, 1);
    QVERIFY(f.form->menus()->isChecked(CmdEventReminders));
    QCOMPARE(f.store.getString("Option Seting", "EventReminders", ""), std::string("1"));
    MenuItem(f.form->menus()->appMenu(), CmdEventReminders)->trigger();
    QCOMPARE(f.store.getString("Option Seting", "EventReminders", ""), std::string("0"));

    FormFixture on({2024, 5, 15, 10, 0, 0}, StartedProfile({}, "EventReminders=1\r\n"));
    on.create();
    QCOMPARE(on.form->EventRemindersOn, 1);
    QVERIFY(on.form->menus()->isChecked(CmdEventReminders));
}

QTEST_MAIN(TestCalendarEvents)
#include "tst_calendarevents.moc"
