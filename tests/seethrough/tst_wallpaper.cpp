// SPDX-License-Identifier: MIT
// The wallpaper chain: which source wins for what the session offers, the
// service around it, and the reading of the X server's pixel formats.

#include "seethrough/wallpaper.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ondrel::platform;

namespace {

// A picture source that has something or not, as the test says.
class FakePictureSource : public WallpaperProvider {
public:
    // The name doubles as the expected Backdrop::source in the tests, and the fill tells which
    // source painted. A fill given without alpha, such as 0x112233, reads back opaque as
    // 0xff112233, since the picture is Format_RGB32.
    FakePictureSource(QString name, bool available, QRgb fill)
        : m_name(std::move(name)), m_available(available), m_fill(fill) {}
    QString name() const override { return m_name; }
    // With nothing to offer it returns false and leaves out untouched. On success it does not set
    // out.source either, so the tests that compare the source rely on the service to put the
    // provider's name there.
    bool fetch(const QRect &area, Backdrop &out) override
    {
        ++fetches;
        if (!m_available)
            return false;
        out.kind = Backdrop::Kind::Picture;
        // The picture is sized from the area asked for, so the size is right unless a test sets
        // m_sizeError.
        out.picture = QImage(area.size() + m_sizeError, QImage::Format_RGB32);
        out.picture.fill(m_fill);
        return true;
    }
    // Keeps the callback instead of calling it, so that a test can report a change by hand at a
    // moment of its choosing.
    void watch(std::function<void()> changed) override { notify = std::move(changed); }

    // Empty until watch() is called; calling it before then would throw std::bad_function_call.
    std::function<void()> notify;
    // The explicit zeros matter: a default QSize is (-1, -1), which would make each picture one
    // pixel too small both ways.
    QSize m_sizeError{0, 0};
    int fetches = 0;

private:
    QString m_name;
    bool m_available;
    QRgb m_fill;
};

// Leaves wallpaperInSettings at its default, so a test about settings desktops has to set it
// afterwards.
SessionFacts facts(bool wayland, bool compositing, std::optional<QColor> colour)
{
    SessionFacts f;
    f.wayland = wayland;
    // Captured by value, because the function outlives this call and its parameters.
    f.compositing = [compositing] { return compositing; };
    f.desktopColour = [colour] { return colour; };
    return f;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills the table for the slot of
// the same name, which then runs once for each row.
class TestWallpaper : public QObject {
    Q_OBJECT
private slots:
    void chainChoice_data();
    void chainChoice();
    void settingsDesktopRootPixmap_data();
    void settingsDesktopRootPixmap();
    void serviceFallsBackOnEmptyChain();
    void servicePassesOverWrongSizedPicture();
    void serviceSignalsProviderChange();
    void zpixmap_data();
    void zpixmap();
    void zpixmapRejectsBadInput_data();
    void zpixmapRejectsBadInput();
};

void TestWallpaper::chainChoice_data()
{
    QTest::addColumn<bool>("root");        // a valid root pixmap
    QTest::addColumn<bool>("desktop");     // a readable desktop wallpaper setting
    QTest::addColumn<bool>("compositing"); // a compositing manager runs
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("settings");    // the desktop keeps its wallpaper in its settings
    QTest::addColumn<bool>("colourKnown"); // the desktop tells its background colour
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QColor>("colour");    // for translucent and solid: the colour they carry

    const int picture = int(Backdrop::Kind::Picture);
    const int translucent = int(Backdrop::Kind::Translucent);
    const int solid = int(Backdrop::Kind::Solid);
    // Must stay equal to the colour chainChoice() hands to the session, or the rows with a known
    // colour fail.
    const QColor desk(0x02, 0x3c, 0x88);
    const QColor neutral = neutralDesktopColour();
    // An invalid colour that only fills the column: the rows using it expect a picture, and for
    // pictures chainChoice() does not compare the colour.
    const QColor any;

    QTest::newRow("everything: root pixmap wins")        << true  << true  << true  << false << false << true  << "root" << picture << any;
    QTest::newRow("root pixmap beats a compositor")      << true  << false << true  << false << false << false << "root" << picture << any;
    QTest::newRow("root pixmap alone")                   << true  << false << false << false << false << false << "root" << picture << any;
    // The compositor and the desktop's colour are both there as well, so this row shows that a
    // readable picture goes before translucency.
    QTest::newRow("desktop setting without root pixmap") << false << true  << true  << false << false << true  << "desk" << picture << any;
    QTest::newRow("desktop setting, no compositor")      << false << true  << false << false << false << false << "desk" << picture << any;
    // Translucent still carries a colour: with none told by the desktop it is the neutral one, and
    // in the next row the desktop's own.
    QTest::newRow("compositor only")                     << false << false << true  << false << false << false << "translucent" << translucent << neutral;
    QTest::newRow("compositor, colour known")            << false << false << true  << false << false << true  << "translucent" << translucent << desk;
    QTest::newRow("nothing: neutral colour")             << false << false << false << false << false << false << "solid" << solid << neutral;
    QTest::newRow("nothing but the desktop colour")      << false << false << false << false << false << true  << "solid" << solid << desk;
    // Compositing is false here and the result is translucent all the same: on Wayland the answer
    // does not hang on that fact.
    QTest::newRow("wayland ignores a root pixmap")       << true  << false << false << true  << false << false << "translucent" << translucent << neutral;
    QTest::newRow("wayland ignores desktop settings")    << false << true  << false << true  << false << true  << "translucent" << translucent << desk;
    QTest::newRow("wayland with everything")             << true  << true  << true  << true  << false << false << "translucent" << translucent << neutral;
    // Where the desktop keeps its wallpaper in its settings, a root pixmap is a leftover.
    QTest::newRow("settings desktop: its setting beats a root pixmap") << true  << true  << true  << false << true  << true  << "desk" << picture << any;
    // The root pixmap moves to second place but is not dropped: it still goes before translucency,
    // although a compositor runs.
    QTest::newRow("settings desktop, setting unreadable: root pixmap") << true  << false << true  << false << true  << false << "root" << picture << any;
    QTest::newRow("settings desktop, neither: translucent")          << false << false << true  << false << true  << false << "translucent" << translucent << neutral;
    // Wayland also outranks the settings flag: both pictures are available and neither is used.
    QTest::newRow("settings desktop on wayland")                      << true  << true  << false << true  << true  << false << "translucent" << translucent << neutral;
}

void TestWallpaper::chainChoice()
{
    QFETCH(bool, root);
    QFETCH(bool, desktop);
    QFETCH(bool, compositing);
    QFETCH(bool, wayland);
    QFETCH(bool, settings);
    QFETCH(bool, colourKnown);
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(QColor, colour);

    const auto known = colourKnown ? std::optional<QColor>(QColor(0x02, 0x3c, 0x88)) : std::nullopt;
    SessionFacts session = facts(wayland, compositing, known);
    session.wallpaperInSettings = settings;
    // The root source goes in before the desktop one, and the chain takes ownership of both. Their
    // fills differ by 0x33, or 51 levels, in each channel, so on a settings desktop they stand for
    // two different wallpapers.
    Wallpaper service(buildWallpaperChain(session,
                                          std::make_unique<FakePictureSource>("root", root, 0x112233),
                                          std::make_unique<FakePictureSource>("desk", desktop, 0x445566)));
    // A negative x is a valid place to ask for, and unequal sides make swapped width and height
    // show up in the size check.
    const QRect area(-30, 40, 7, 5);
    const Backdrop b = service.fetch(area);
    QCOMPARE(b.source, source);
    QCOMPARE(int(b.kind), kind);
    if (b.kind == Backdrop::Kind::Picture) {
        QCOMPARE(b.picture.size(), area.size());
        // (6, 4) is the last pixel of a 7 by 5 picture, so the whole area has to be covered.
        QCOMPARE(b.picture.pixel(6, 4), source == "root" ? 0xff112233u : 0xff445566u);
    } else {
        QCOMPARE(b.colour, colour);
    }
}

// A settings source whose picture is a smooth ramp, or a solid colour while it waits.
class RampSource : public WallpaperProvider {
public:
    RampSource(QString name, bool pending, int shift) : m_name(std::move(name)), m_pending(pending), m_shift(shift) {}
    QString name() const override { return m_name; }
    // Returns true in both states. While pending it gives a solid colour, which counts as an
    // answer, unlike the false of FakePictureSource that sends the chain on to the next source.
    bool fetch(const QRect &area, Backdrop &out) override
    {
        if (m_pending) {
            out.kind = Backdrop::Kind::Solid;
            out.colour = neutralDesktopColour();
            return true;
        }
        out.kind = Backdrop::Kind::Picture;
        out.picture = QImage(area.size(), QImage::Format_RGB32);
        // Red climbs by 3 a column and green by 5 a row, counted from the area's own corner. At
        // (7, 3) with shift 0 that is red 21 and green 15; shift 40 makes them 61 and 55. In the
        // 60 by 40 area tested no channel passes 255, so the ramp does not wrap.
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                out.picture.setPixel(x, y, qRgb((x * 3 + m_shift) & 0xff, (y * 5 + m_shift) & 0xff, 0x80));
        return true;
    }

private:
    QString m_name;
    bool m_pending;
    int m_shift;
};

void TestWallpaper::settingsDesktopRootPixmap_data()
{
    QTest::addColumn<bool>("pending");  // the settings' answer is on its way
    QTest::addColumn<int>("rootShift"); // the root pixmap: the settings' ramp shifted by this many levels; -1 none
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("kind");
    // One level of difference still counts as the same picture, and 40 levels, two rows down, as
    // another. The rows leave open where between them the limit lies.
    QTest::newRow("the same picture, drawn by the desktop: the root pixmap") << false << 1 << "root" << int(Backdrop::Kind::Picture);
    QTest::newRow("exactly the same: the root pixmap") << false << 0 << "root" << int(Backdrop::Kind::Picture);
    QTest::newRow("another wallpaper: the settings") << false << 40 << "desk" << int(Backdrop::Kind::Picture);
    QTest::newRow("no root pixmap: the settings") << false << -1 << "desk" << int(Backdrop::Kind::Picture);
    // A root pixmap identical to the coming picture is available, yet the pending settings source
    // keeps its turn with its solid colour.
    QTest::newRow("the answer not yet there: the settings' fallback") << true << 0 << "desk" << int(Backdrop::Kind::Solid);
}

void TestWallpaper::settingsDesktopRootPixmap()
{
    QFETCH(bool, pending);
    QFETCH(int, rootShift);
    QFETCH(QString, source);
    QFETCH(int, kind);
    // X11 with no compositor and no known colour, so the outcome depends on the two sources alone.
    SessionFacts session = facts(false, false, std::nullopt);
    session.wallpaperInSettings = true;
    // Held by the base type because the branches build different classes: a ramp for a shift of 0
    // or more, or a source that has nothing for -1.
    std::unique_ptr<WallpaperProvider> root;
    if (rootShift >= 0)
        root = std::make_unique<RampSource>("root", false, rootShift);
    else
        root = std::make_unique<FakePictureSource>("root", false, 0);
    Wallpaper service(buildWallpaperChain(session, std::move(root), std::make_unique<RampSource>("desk", pending, 0)));
    const QRect area(10, 20, 60, 40);
    const Backdrop b = service.fetch(area);
    QCOMPARE(b.source, source);
    QCOMPARE(int(b.kind), kind);
    // Column 7 gives red 7 * 3 = 21 from the settings and 22 from a root pixmap shifted by 1. With
    // shift 0 both give 21, and only the source name tells them apart.
    if (b.kind == Backdrop::Kind::Picture)
        QCOMPARE(qRed(b.picture.pixel(7, 3)), (21 + (source == "root" ? rootShift : 0)) & 0xff);
}

void TestWallpaper::serviceFallsBackOnEmptyChain()
{
    // No provider at all: fetch() must still return a usable backdrop by itself.
    Wallpaper service{WallpaperChain{}};
    const Backdrop b = service.fetch(QRect(0, 0, 3, 3));
    QCOMPARE(int(b.kind), int(Backdrop::Kind::Solid));
    QCOMPARE(b.colour, neutralDesktopColour());
    // The comparison above would also pass if the neutral colour were black, so that is ruled out
    // separately.
    QVERIFY(b.colour != QColor(Qt::black));
}

void TestWallpaper::servicePassesOverWrongSizedPicture()
{
    WallpaperChain chain;
    // Reports success but hands back 5 by 4 pixels for a 4 by 4 request. The service therefore has
    // to check the size itself and not rely on the return value.
    auto broken = std::make_unique<FakePictureSource>("broken", true, 0xff0000);
    broken->m_sizeError = QSize(1, 0);
    chain.push_back(std::move(broken));
    chain.push_back(std::make_unique<FakePictureSource>("good", true, 0x00ff00));
    Wallpaper service(std::move(chain));
    const Backdrop b = service.fetch(QRect(5, 5, 4, 4));
    QCOMPARE(b.source, QStringLiteral("good"));
    QCOMPARE(b.picture.size(), QSize(4, 4));
}

void TestWallpaper::serviceSignalsProviderChange()
{
    auto first = std::make_unique<FakePictureSource>("a", false, 0);
    auto second = std::make_unique<FakePictureSource>("b", true, 0);
    // Plain pointers are taken before ownership moves into the chain. Moving a unique_ptr leaves
    // the object where it is, so they stay valid while the service keeps its providers.
    FakePictureSource *a = first.get();
    FakePictureSource *b = second.get();
    WallpaperChain chain;
    chain.push_back(std::move(first));
    chain.push_back(std::move(second));
    Wallpaper service(std::move(chain));
    // Building the service must already have called watch() on both sources, without any fetch;
    // the check also guards the calls below against an empty function.
    QVERIFY(a->notify && b->notify);

    QSignalSpy spy(&service, &Wallpaper::changed);
    a->notify(); // even a source that has nothing now may have something next
    b->notify();
    // Runs the event loop while waiting, so the signals may arrive later than the notify() calls.
    // Two notifications must give two signals, not one merged signal.
    QTRY_COMPARE(spy.count(), 2);
}

void TestWallpaper::zpixmap_data()
{
    QTest::addColumn<QByteArray>("bytes"); // one row of two pixels
    QTest::addColumn<int>("bpp");
    QTest::addColumn<bool>("lsbFirst");
    QTest::addColumn<quint32>("red");
    QTest::addColumn<quint32>("green");
    QTest::addColumn<quint32>("blue");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<quint32>("second");

    // The explicit length is needed because the bytes contain zeros, where a plain literal would
    // end. Read low byte first, 30 20 10 00 is 0x00102030, and the masks pick red 10, green 20 and
    // blue 30.
    QTest::newRow("depth 24 in 32 bits, LSB")
        << QByteArray("\x30\x20\x10\x00\xff\xfe\xfd\x00", 8) << 32 << true
        << 0xff0000u << 0xff00u << 0xffu << 0xff102030u << 0xfffdfeffu;
    // The pixel value is 0x7f102030. The top byte lies outside all three masks, and the result is
    // opaque whatever it holds.
    QTest::newRow("depth 32 drops alpha")
        << QByteArray("\x30\x20\x10\x7f\x01\x02\x03\x00", 8) << 32 << true
        << 0xff0000u << 0xff00u << 0xffu << 0xff102030u << 0xff030201u;
    QTest::newRow("depth 24 in 32 bits, MSB")
        << QByteArray("\x00\x10\x20\x30\x00\xfd\xfe\xff", 8) << 32 << false
        << 0xff0000u << 0xff00u << 0xffu << 0xff102030u << 0xfffdfeffu;
    // The masks decide the channels, not the byte order: 0x00102030 with red in the low byte gives
    // red 30 and blue 10, hence 0xff302010.
    QTest::newRow("BGR visual")
        << QByteArray("\x30\x20\x10\x00\x00\x00\xff\x00", 8) << 32 << true
        << 0xffu << 0xff00u << 0xff0000u << 0xff302010u << 0xff0000ffu;
    // Three bytes a pixel with no filler, so the second pixel starts at byte 3: ff 00 80 reads as
    // 0x8000ff.
    QTest::newRow("packed 24 bits")
        << QByteArray("\x30\x20\x10\xff\x00\x80", 6) << 24 << true
        << 0xff0000u << 0xff00u << 0xffu << 0xff102030u << 0xff8000ffu;
    // 565: white, and pure green at full 6 bits
    QTest::newRow("depth 16, 565")
        << QByteArray("\xff\xff\xe0\x07", 4) << 16 << true
        << 0xf800u << 0x7e0u << 0x1fu << 0xffffffffu << 0xff00ff00u;
    // 555: red at 31 and blue at 16 (16 * 255 / 31 rounds to 132)
    QTest::newRow("depth 15, 555")
        << QByteArray("\x00\x7c\x10\x00", 4) << 16 << true
        << 0x7c00u << 0x3e0u << 0x1fu << 0xffff0000u << 0xff000084u;
    // High byte first, f8 00 is 0xf800, full red; read the other way round it would be 0x00f8 and
    // give other colours.
    QTest::newRow("depth 16, MSB")
        << QByteArray("\xf8\x00\x00\x1f", 4) << 16 << false
        << 0xf800u << 0x7e0u << 0x1fu << 0xffff0000u << 0xff0000ffu;
    // 10 bits a channel: the top 8 are kept
    QTest::newRow("depth 30")
        << QByteArray("\xff\x03\x00\x00\x00\x00\xf0\x3f", 8) << 32 << true
        << 0x3ff00000u << 0xffc00u << 0x3ffu << 0xff0000ffu << 0xffff0000u;
}

void TestWallpaper::zpixmap()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, bpp);
    QFETCH(bool, lsbFirst);
    QFETCH(quint32, red);
    QFETCH(quint32, green);
    QFETCH(quint32, blue);
    QFETCH(quint32, first);
    QFETCH(quint32, second);

    // Two rows with padding, the second a copy of the first, so a stride
    // mistake shows in row 1.
    const int rowBytes = int(bytes.size());
    // For two 32-bit pixels this is 8 + 4 = 12 bytes. The padding holds 0x55, so a reader that
    // took rows as tightly packed would start row 1 in padding and get wrong colours.
    const int stride = rowBytes + 4;
    QByteArray data(stride * 2, '\x55');
    data.replace(0, rowBytes, bytes);
    data.replace(stride, rowBytes, bytes);
    const QImage image = imageFromZPixmap(reinterpret_cast<const uchar *>(data.constData()), 2, 2, stride,
                                          bpp, lsbFirst, red, green, blue);
    QCOMPARE(image.size(), QSize(2, 2));
    QCOMPARE(image.format(), QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y) {
        QCOMPARE(image.pixel(0, y), first);
        QCOMPARE(image.pixel(1, y), second);
    }
}

void TestWallpaper::zpixmapRejectsBadInput_data()
{
    QTest::addColumn<int>("bpp");
    QTest::addColumn<int>("stride");
    QTest::addColumn<quint32>("red");
    // Each row breaks one thing only: here a stride of 8 is ample for two pixels, leaving the
    // pixel size as the sole reason to refuse.
    QTest::newRow("4 bits a pixel") << 4 << 8 << 0xff0000u;
    // Two pixels of 4 bytes need 8, so 7 is one byte short.
    QTest::newRow("stride shorter than a row") << 32 << 7 << 0xff0000u;
    QTest::newRow("no red mask") << 32 << 8 << 0u;
}

void TestWallpaper::zpixmapRejectsBadInput()
{
    QFETCH(int, bpp);
    QFETCH(int, stride);
    QFETCH(quint32, red);
    // Far more than the 16 bytes that two rows of 8 take up, so the buffer is not what makes the
    // call fail. Refusal is signalled by a null image.
    const QByteArray data(64, '\0');
    QVERIFY(imageFromZPixmap(reinterpret_cast<const uchar *>(data.constData()), 2, 2, stride, bpp, true,
                             red, 0xff00, 0xff).isNull());
}

// Runs on a QCoreApplication, without a display: QImage and QColor do not need one, and the signal
// test still gets its event loop.
QTEST_GUILESS_MAIN(TestWallpaper)
#include "tst_wallpaper.moc"
