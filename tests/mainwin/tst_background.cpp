// SPDX-License-Identifier: MIT
// The see-through background on an injected wallpaper: what a repaint
// composes at any window position and pixel ratio, and what makes the
// window repaint.

#include "mainwin/background.h"
#include "seethrough/wallpaper.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QtTest>

using namespace ondrel;
using platform::Backdrop;

namespace {

// A wallpaper in which every root pixel has its own colour, so a shift by
// one pixel in any direction shows.
QRgb wallpaperAt(int x, int y)
{
    // The cast makes a negative coordinate wrap modulo 2^32 instead of overflowing a signed
    // product: -17 becomes 4294967279. The shifts and the second multiplication spread a change of
    // one in x or y over the whole colour.
    quint32 h = quint32(x) * 0x9E3779B1u ^ quint32(y) * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    // The alpha byte is fixed at ff because the pictures are opaque and the tests compare whole
    // pixels for equality.
    return 0xff000000u | (h & 0xffffffu);
}

class SyntheticWallpaper : public platform::WallpaperProvider {
public:
    QString name() const override { return QStringLiteral("synthetic"); }
    bool fetch(const QRect &area, Backdrop &out) override
    {
        areas.append(area);
        if (qint64(area.width()) * area.height() > kMostPixels)
            return false; // a failing bound fails fast, without gigabytes
        if (translucent) {
            out.kind = Backdrop::Kind::Translucent;
            out.colour = QColor(0x20, 0x40, 0x60);
            return true;
        }
        out.kind = Backdrop::Kind::Picture;
        out.picture = QImage(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                out.picture.setPixel(x, y, wallpaperAt(area.x() + x, area.y() + y) ^ salt);
        return true;
    }
    void watch(std::function<void()> changed) override { notify = std::move(changed); }

    static constexpr qint64 kMostPixels = 4096 * 4096;
    QList<QRect> areas;
    std::function<void()> notify;
    bool translucent = false;
    QRgb salt = 0; // a "new wallpaper"
};

struct Service {
    // Borrowed: the provider belongs to the chain inside wallpaper, so this pointer is good only
    // as long as the Service lives.
    SyntheticWallpaper *source = nullptr;
    std::unique_ptr<platform::Wallpaper> wallpaper;
    explicit Service(bool translucent = false)
    {
        auto p = std::make_unique<SyntheticWallpaper>();
        p->translucent = translucent;
        // Taken before the move below, which leaves p empty.
        source = p.get();
        platform::WallpaperChain chain;
        chain.push_back(std::move(p));
        wallpaper = std::make_unique<platform::Wallpaper>(std::move(chain));
    }
};

// A window built like the calendar: the background first, an opaque panel
// and a transparent label over it.
class TestWindow : public QWidget {
public:
    TestWindow(platform::Wallpaper *wallpaper, QPoint origin)
        : m_origin(origin)
    {
        resize(40, 30);
        // The callback reads m_origin at each call, so setOrigin() takes effect at the next paint
        // without a new background. It stands in for the real window position, which a window
        // manager could alter.
        background = new SeeThroughBackground(this, wallpaper, [this](const QWidget *) { return m_origin; });
        panel = new QWidget(this);
        panel->setGeometry(5, 4, 10, 8);
        // Makes Qt fill the panel with its Window colour before it paints, which is what hides the
        // wallpaper there.
        panel->setAutoFillBackground(true);
        QPalette pal = panel->palette();
        pal.setColor(QPalette::Window, QColor(kPanel));
        panel->setPalette(pal);
        label = new QLabel(this);
        label->setGeometry(20, 4, 15, 9); // no text: all of it must show the wallpaper
    }
    void setOrigin(QPoint origin) { m_origin = origin; }

    static constexpr QRgb kPanel = 0xff0000fe;
    SeeThroughBackground *background = nullptr;
    QWidget *panel = nullptr;
    QLabel *label = nullptr;
    // The union of the regions painted since a test last emptied it; one change may arrive as
    // several paint events.
    QRegion painted;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        // Only the event's region is passed on, so the requests logged by the provider show how
        // much was really redrawn.
        background->paint(p, event->region());
        painted += event->region();
        ++paints;
    }

private:
    QPoint m_origin;
};

// Lets every repaint asked for so far happen: repaints are posted and
// merged, so once a pixel asked for after them is painted, they are too.
// Returns the pixel's region, which the window's painted region then holds.
QRegion flushPaints(TestWindow &window)
{
    const QRegion marker(QRect(window.width() - 1, window.height() - 1, 1, 1)); // beside the panel and label
    window.update(marker);
    if (!QTest::qWaitFor([&] { return window.painted.contains(marker.boundingRect()); }))
        return {};
    return marker;
}

// Compares row by row and describes the first pixel that differs; an empty string means that all
// match. Coordinates, skip included, are device pixels, because QImage::pixel ignores the pixel
// ratio. The default skip is a null rectangle, which contains no pixel.
QString firstMismatch(const QImage &image, const std::function<QRgb(int, int)> &expected,
                      const QRect &skip = QRect())
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (skip.contains(x, y))
                continue;
            if (image.pixel(x, y) != expected(x, y))
                return QString("device pixel %1,%2: %3, expected %4")
                    .arg(x).arg(y).arg(image.pixel(x, y), 8, 16).arg(expected(x, y), 8, 16);
        }
    }
    return {};
}

} // namespace

class TestBackground : public QObject {
    Q_OBJECT
private slots:
    void composition_data();
    void composition();
    void paintsOnlyTheRegion_data();
    void paintsOnlyTheRegion();
    void boundedToTheScreen_data();
    void boundedToTheScreen();
    void translucency_data();
    void translucency();
    void repaints_data();
    void repaints();
    void childUpdateRepaintsOnlyItself();
};

void TestBackground::composition_data()
{
    QTest::addColumn<QPoint>("origin"); // device pixels on the root
    QTest::addColumn<qreal>("dpr");
    QTest::newRow("at the root's origin") << QPoint(0, 0) << 1.0;
    QTest::newRow("inside the screen") << QPoint(123, 45) << 1.0;
    QTest::newRow("off the left and top") << QPoint(-17, -9) << 1.0;
    QTest::newRow("far off the left") << QPoint(-39, 570) << 1.0;
    QTest::newRow("2x at the origin") << QPoint(0, 0) << 2.0;
    QTest::newRow("2x inside") << QPoint(301, 77) << 2.0;
    QTest::newRow("2x negative, odd device origin") << QPoint(-17, -9) << 2.0;
}

void TestBackground::composition()
{
    QFETCH(QPoint, origin);
    QFETCH(qreal, dpr);
    Service service;
    TestWindow window(service.wallpaper.get(), origin);

    QImage image((QSizeF(window.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::black);
    window.render(&image);

    // Every device pixel outside the opaque panel is the root pixel under it,
    // where a screen shows it; nothing is painted beyond the screens.
    const QRect panel((QPointF(window.panel->pos()) * dpr).toPoint(), (QSizeF(window.panel->size()) * dpr).toSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QString mismatch = firstMismatch(image, [&](int x, int y) {
        const QPoint root = origin + QPoint(x, y);
        return screen.contains(root) ? wallpaperAt(root.x(), root.y()) : 0xff000000u;
    }, panel);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // The panel hides the wallpaper where it stands.
    const QString panelMismatch = firstMismatch(image.copy(panel), [](int, int) { return TestWindow::kPanel; });
    QVERIFY2(panelMismatch.isEmpty(), qPrintable(panelMismatch));
}

void TestBackground::paintsOnlyTheRegion_data()
{
    QTest::addColumn<qreal>("dpr");
    QTest::addColumn<QRect>("rect");        // logical
    QTest::addColumn<QRect>("deviceArea");  // what the wallpaper is asked for, relative to the origin
    QTest::newRow("1x") << 1.0 << QRect(20, 4, 15, 9) << QRect(20, 4, 15, 9);
    QTest::newRow("2x") << 2.0 << QRect(20, 4, 15, 9) << QRect(40, 8, 30, 18);
}

void TestBackground::paintsOnlyTheRegion()
{
    QFETCH(qreal, dpr);
    QFETCH(QRect, rect);
    QFETCH(QRect, deviceArea);
    Service service;
    const QPoint origin(-5, 11);
    TestWindow window(service.wallpaper.get(), origin);
    // Drops whatever was asked for during construction, so that the list holds the requests of the
    // one paint below.
    service.source->areas.clear();

    QImage image((QSizeF(window.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // A colour set beforehand, so that a paint outside the region would show as a changed pixel.
    image.fill(0xff00ff00);
    {
        // The painter ends with this block, before the image is read.
        QPainter p(&image);
        window.background->paint(p, QRegion(rect));
    }
    // One request, no larger than the region: at 2x, 40,8 moved by -5,11 gives 35,19 with size 30
    // by 18.
    QCOMPARE(service.source->areas, QList<QRect>{deviceArea.translated(origin)});
    const QString mismatch = firstMismatch(image, [&](int x, int y) {
        return deviceArea.contains(x, y) ? wallpaperAt(origin.x() + x, origin.y() + y) : 0xff00ff00u;
    });
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

// A window the window manager made far larger than the desktop, or put
// beside it: only what a screen shows is asked for.
void TestBackground::boundedToTheScreen_data()
{
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QRect>("region");      // logical
    QTest::addColumn<QList<QRect>>("asked"); // root device pixels
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QTest::newRow("32767 a side") << QPoint(200, 180) << QRect(0, 0, 32767, 32767)
                                  << QList<QRect>{QRect(QPoint(200, 180), screen.bottomRight())};
    QTest::newRow("over the top left") << QPoint(-30000, -30000) << QRect(0, 0, 32767, 32767)
                                       << QList<QRect>{screen};
    QTest::newRow("beside the screen") << QPoint(screen.right() + 1, 0) << QRect(0, 0, 300, 200)
                                       << QList<QRect>{};
}

void TestBackground::boundedToTheScreen()
{
    QFETCH(QPoint, origin);
    QFETCH(QRect, region);
    QFETCH(QList<QRect>, asked);
    Service service;
    TestWindow window(service.wallpaper.get(), origin);
    service.source->areas.clear();
    QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        window.background->paint(p, QRegion(region));
    }
    QCOMPARE(service.source->areas, asked);
}

void TestBackground::translucency_data()
{
    QTest::addColumn<bool>("createdFirst"); // the native window exists before the background
    QTest::addColumn<bool>("translucent");
    QTest::addColumn<QRgb>("pixel");
    // Qt wants WA_TranslucentBackground set before the native window is created, so the same
    // provider answer leads to two results: a clear pixel here, the plain colour in the next row.
    QTest::newRow("before the window exists: ARGB, clear") << false << true << QRgb(0);
    QTest::newRow("window already made: its colour") << true << false << QRgb(0xff204060);
}

void TestBackground::translucency()
{
    QFETCH(bool, createdFirst);
    QFETCH(bool, translucent);
    QFETCH(QRgb, pixel);
    Service service(true);
    QWidget window;
    window.resize(10, 10);
    // winId() forces the native window into being, as showing it would.
    if (createdFirst)
        window.winId();
    SeeThroughBackground background(&window, service.wallpaper.get(), [](const QWidget *) { return QPoint(); });
    QCOMPARE(background.translucent(), translucent);
    QCOMPARE(window.testAttribute(Qt::WA_TranslucentBackground), translucent);

    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    // White, so the clear row also proves that the paint replaces pixels: a transparent colour
    // blended over white would leave it white.
    image.fill(0xffffffff);
    {
        QPainter p(&image);
        background.paint(p, QRegion(0, 0, 10, 10));
    }
    QCOMPARE(image.pixel(3, 7), pixel);
}

void TestBackground::repaints_data()
{
    QTest::addColumn<int>("trigger");
    QTest::newRow("move") << 0;
    QTest::newRow("wallpaper changed") << 1;
}

void TestBackground::repaints()
{
    QFETCH(int, trigger);
    Service service;
    TestWindow window(service.wallpaper.get(), QPoint(50, 60));
    window.move(50, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.paints > 0);
    QVERIFY(!flushPaints(window).isEmpty());
    window.painted = QRegion();
    const int before = window.paints;

    if (trigger == 0) {
        window.setOrigin(QPoint(80, 61));
        window.move(80, 61);
    } else {
        service.source->salt = 0x00a5a5a5;
        QVERIFY(service.source->notify);
        service.source->notify();
    }
    QTRY_VERIFY(window.paints > before);
    // All of it but the opaque panel, which paints itself.
    const QRegion whole = QRegion(window.rect()).subtracted(window.panel->geometry());
    QTRY_COMPARE(window.painted.intersected(whole), whole);

    // What is on the window now is the current wallpaper everywhere, no half-and-half.
    const QImage grabbed = window.grab().toImage();
    const QRgb salt = service.source->salt;
    const QPoint origin = trigger == 0 ? QPoint(80, 61) : QPoint(50, 60);
    const QRect panel = window.panel->geometry();
    const QString mismatch = firstMismatch(grabbed, [&](int x, int y) {
        return wallpaperAt(origin.x() + x, origin.y() + y) ^ salt;
    }, panel);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
}

void TestBackground::childUpdateRepaintsOnlyItself()
{
    Service service;
    TestWindow window(service.wallpaper.get(), QPoint(0, 0));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(window.paints > 0);
    QVERIFY(!flushPaints(window).isEmpty());
    window.painted = QRegion();
    service.source->areas.clear();
    const int before = window.paints;

    window.label->setText(QStringLiteral("12")); // like the clock's once-a-second text
    QTRY_VERIFY(window.paints > before);
    const QRegion marker = flushPaints(window); // nothing else painted meanwhile
    QVERIFY(!marker.isEmpty());
    QCOMPARE(window.painted, QRegion(window.label->geometry()) + marker);
    for (const QRect &area : std::as_const(service.source->areas))
        QVERIFY(window.label->geometry().contains(area) || marker.contains(area));
}

QTEST_MAIN(TestBackground)
#include "tst_background.moc"
