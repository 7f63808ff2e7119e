// SPDX-License-Identifier: MIT
// Reading GNOME's and Plasma's wallpaper settings and laying the picture on
// the monitors the way each placement mode does.

#include "platform/wallpaper.h"
#include "platform/wallpaper_desktop.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ondrel::platform;
using namespace ondrel::platform::desktop;

// Table-driven checks of the functions that read GNOME and Plasma wallpaper settings, find the
// picture file and paint it over the monitors. A method ending in _data declares columns and fills
// rows; Qt Test then runs the slot of the same base name once per row, and QFETCH reads the
// columns by name, so the names and types on both sides must match. Declaring the metatype lets
// Placement travel in those rows. Parsing tests feed literal text, the file test builds a
// temporary directory, and rendering tests compare pixels of small images with positions worked
// out by hand.
Q_DECLARE_METATYPE(ondrel::platform::desktop::Placement)

namespace {

// A 4 x 2 picture whose every pixel differs: column c, row r is (c*60, r*120, 7).
QImage sample()
{
    // RGB32 has no stored transparency, so pixel() reports alpha 0xff and results compare directly
    // with qRgb values.
    QImage image(4, 2, QImage::Format_RGB32);
    // The largest values are 3*60 = 180 and 1*120 = 120, so no channel overflows and the bottom
    // right pixel is (180, 120, 7).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            image.setPixel(x, y, qRgb(x * 60, y * 120, 7));
    return image;
}

// Blue is 3 here and 7 in every sample pixel, so background can't be mistaken for picture.
const QRgb kBack = qRgb(1, 2, 3);

} // namespace

class TestWallpaperDesktop : public QObject {
    Q_OBJECT
private slots:
    void gnomePlacement_data();
    void gnomePlacement();
    void plasmaPlacement_data();
    void plasmaPlacement();
    void gvariant_data();
    void gvariant();
    void gnomeSettings_data();
    void gnomeSettings();
    void plasmaSettings_data();
    void plasmaSettings();
    void packageImageNearestScreen();
    void slideshow_data();
    void slideshow();
    void renderExactModes_data();
    void renderExactModes();
    void renderScaledModes_data();
    void renderScaledModes();
    void renderPerMonitor();
};

void TestWallpaperDesktop::gnomePlacement_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<Placement>("placement");
    QTest::newRow("none") << "none" << Placement::None;
    // GNOME's word for tiling is "wallpaper", hence the row's name.
    QTest::newRow("wallpaper is tiled") << "wallpaper" << Placement::Tiled;
    QTest::newRow("centered") << "centered" << Placement::Centered;
    QTest::newRow("scaled") << "scaled" << Placement::Scaled;
    QTest::newRow("stretched") << "stretched" << Placement::Stretched;
    QTest::newRow("zoom") << "zoom" << Placement::Zoom;
    QTest::newRow("spanned") << "spanned" << Placement::Spanned;
    // An unrecognised option must still give a usable mode rather than fail.
    QTest::newRow("unknown is zoom") << "sideways" << Placement::Zoom;
}

void TestWallpaperDesktop::gnomePlacement()
{
    QFETCH(QString, option);
    QFETCH(Placement, placement);
    QCOMPARE(placementFromGnome(option), placement);
}

void TestWallpaperDesktop::plasmaPlacement_data()
{
    QTest::addColumn<int>("fillMode");
    QTest::addColumn<Placement>("placement");
    // The numbers are those of Qt Quick's Image.fillMode, which Plasma stores as they are.
    QTest::newRow("0 stretch") << 0 << Placement::Stretched;
    QTest::newRow("1 fit") << 1 << Placement::Scaled;
    QTest::newRow("2 crop") << 2 << Placement::Zoom;
    QTest::newRow("3 tile") << 3 << Placement::Tiled;
    QTest::newRow("6 pad") << 6 << Placement::Centered;
    // Same fallback as for GNOME: a number with no mapping becomes Zoom.
    QTest::newRow("unknown") << 42 << Placement::Zoom;
}

void TestWallpaperDesktop::plasmaPlacement()
{
    QFETCH(int, fillMode);
    QFETCH(Placement, placement);
    QCOMPARE(placementFromPlasma(fillMode), placement);
}

void TestWallpaperDesktop::gvariant_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("isString");
    QTest::addColumn<QString>("text");
    // The newline after the closing quote is part of the input and must not end up in the text.
    QTest::newRow("single quotes") << "'zoom'\n" << true << "zoom";
    // GVariant prints a string in double quotes when it holds an apostrophe, so both quote styles
    // have to be read.
    QTest::newRow("double quotes keep an apostrophe") << "\"file:///home/o'neil/a.png\"" << true
                                                      << "file:///home/o'neil/a.png";
    // After C++ unescaping the input is 'it\'s'; the backslash goes and the quote after it doesn't
    // end the string.
    QTest::newRow("escaped quote") << "'it\\'s'" << true << "it's";
    // An empty string is still a string: the result holds a value, unlike the two rows below.
    QTest::newRow("empty string") << "''" << true << "";
    QTest::newRow("number") << "uint32 5" << false << "";
    // Without a closing quote there is no value at all, not the partial text abc.
    QTest::newRow("unterminated") << "'abc" << false << "";
}

void TestWallpaperDesktop::gvariant()
{
    QFETCH(QString, printed);
    QFETCH(bool, isString);
    QFETCH(QString, text);
    const auto s = gvariantString(printed);
    QCOMPARE(s.has_value(), isString);
    // Rows that expect no string leave the text column unused, since an empty optional must not be
    // dereferenced.
    if (s)
        QCOMPARE(*s, text);
}

void TestWallpaperDesktop::gnomeSettings_data()
{
    // One setting per line: schema, key, then the value as GVariant prints it. The light and dark
    // rows share this listing, so only the dark flag can make their results differ.
    const QString listing = QStringLiteral(
        "org.gnome.desktop.background color-shading-type 'solid'\n"
        "org.gnome.desktop.background picture-options 'centered'\n"
        "org.gnome.desktop.background picture-uri 'file:///usr/share/backgrounds/My%20Day.jpg'\n"
        "org.gnome.desktop.background picture-uri-dark 'file:///usr/share/backgrounds/night.png'\n"
        "org.gnome.desktop.background primary-color '#023c88'\n"
        "org.gnome.desktop.background secondary-color '#5789ca'\n");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QColor>("colour");
    // The file URI becomes a local path, with %20 decoded to a space.
    QTest::newRow("light") << listing << false << "/usr/share/backgrounds/My Day.jpg" << Placement::Centered
                           << QColor(0x02, 0x3c, 0x88);
    // Only the picture changes with the dark flag; placement and colour come from the same keys as
    // before.
    QTest::newRow("dark") << listing << true << "/usr/share/backgrounds/night.png" << Placement::Centered
                          << QColor(0x02, 0x3c, 0x88);
    // An empty dark URI falls back to picture-uri, and a bare path is taken without a scheme. The
    // absent keys show the defaults: Zoom and an invalid colour.
    QTest::newRow("dark without a dark picture")
        << "org.gnome.desktop.background picture-uri '/srv/a.png'\n"
           "org.gnome.desktop.background picture-uri-dark ''\n"
        << true << "/srv/a.png" << Placement::Zoom << QColor();
    // Only local files count, so an https URI leaves the file empty while the other keys are still
    // read. In the short colour each digit is doubled: #abc is aa, bb, cc.
    QTest::newRow("a remote picture is none")
        << "org.gnome.desktop.background picture-uri 'https://example.invalid/a.png'\n"
           "org.gnome.desktop.background picture-options 'none'\n"
           "org.gnome.desktop.background primary-color '#abc'\n"
        << false << "" << Placement::None << QColor(0xaa, 0xbb, 0xcc);
    // The key name matches but the schema doesn't, so the result is the same as for no settings.
    QTest::newRow("other schemas ignored")
        << "org.gnome.desktop.screensaver picture-uri 'file:///lock.png'\n" << false << "" << Placement::Zoom
        << QColor();
}

void TestWallpaperDesktop::gnomeSettings()
{
    QFETCH(QString, listing);
    QFETCH(bool, dark);
    QFETCH(QString, file);
    QFETCH(Placement, placement);
    QFETCH(QColor, colour);
    const DesktopPicture p = gnomePicture(listing, dark);
    QCOMPARE(p.file, file);
    QCOMPARE(p.placement, placement);
    QCOMPARE(p.colour, colour);
}

void TestWallpaperDesktop::plasmaSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QColor>("colour");

    // Containment 7 comes first in the text but has lastScreen=1; containment 2 has lastScreen=0
    // and wins. It names no wallpaperplugin and is accepted all the same. FillMode=3 gives Tiled.
    QTest::newRow("two screens: the lowest screen's desktop")
        << "[Containments][7]\nlastScreen=1\nplugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.image\n\n"
           "[Containments][7][Wallpaper][org.kde.image][General]\nImage=file:///pics/right.png\n\n"
           "[Containments][2]\nlastScreen=0\nplugin=org.kde.desktopcontainment\n\n"
           "[Containments][2][Wallpaper][org.kde.image][General]\nFillMode=3\nImage=/pics/left.png\nColor=10,20,30\n"
        << true << "/pics/left.png" << Placement::Tiled << QColor(10, 20, 30);
    // Containments 1 and 3 both have the lower lastScreen=0 and an Image, yet are passed over: one
    // is a panel, the other uses the plain colour plugin. That leaves containment 4 although its
    // lastScreen is 2.
    QTest::newRow("panel and colour plugin skipped")
        << "[Containments][1]\nplugin=org.kde.panel\nlastScreen=0\n"
           "[Containments][1][Wallpaper][org.kde.image][General]\nImage=/pics/panel.png\n"
           "[Containments][3]\nplugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.color\nlastScreen=0\n"
           "[Containments][3][Wallpaper][org.kde.image][General]\nImage=/pics/old.png\n"
           "[Containments][4]\nplugin=org.kde.desktopcontainment\nlastScreen=2\n"
           "[Containments][4][Wallpaper][org.kde.image][General]\nImage=file:///pics/desk.jpg\nFillMode=1\n"
        << true << "/pics/desk.jpg" << Placement::Scaled << QColor();
    // An Image under a bare [General] group belongs to no containment and must not be picked up.
    QTest::newRow("no image wallpaper")
        << "[Containments][1]\nplugin=org.kde.desktopcontainment\n[General]\nImage=/not/this.png\n"
        << false << "" << Placement::Zoom << QColor();
}

void TestWallpaperDesktop::plasmaSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, file);
    QFETCH(Placement, placement);
    QFETCH(QColor, colour);
    const auto p = plasmaPicture(text);
    QCOMPARE(p.has_value(), found);
    // Nothing was found, as the row expected, so there is no picture to compare; going on would
    // dereference an empty optional.
    if (!p)
        return;
    QCOMPARE(p->file, file);
    QCOMPARE(p->placement, placement);
    QCOMPARE(p->colour, colour);
}

void TestWallpaperDesktop::packageImageNearestScreen()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("Pkg/contents/images"));
    // The files stay empty, so the sizes can only be taken from their names.
    for (const char *name : {"1280x800.png", "1920x1080.png", "3840x2160.png"}) {
        QFile f(dir.filePath(QString("Pkg/contents/images/") + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile plain(dir.filePath("plain.png"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // No name matches 1920x1200 exactly; 1920x1080 is the nearest of the three.
    QCOMPARE(resolvePictureFile(dir.filePath("Pkg"), QSize(1920, 1200)),
             dir.filePath("Pkg/contents/images/1920x1080.png"));
    // A screen smaller than every image gets the smallest one.
    QCOMPARE(resolvePictureFile(dir.filePath("Pkg"), QSize(1024, 768)),
             dir.filePath("Pkg/contents/images/1280x800.png"));
    // An ordinary file is returned as it is, whatever the screen size; a path that doesn't exist
    // gives an empty string.
    QCOMPARE(resolvePictureFile(dir.filePath("plain.png"), QSize(1, 1)), dir.filePath("plain.png"));
    QCOMPARE(resolvePictureFile(dir.filePath("missing.png"), QSize(1, 1)), QString());
}

void TestWallpaperDesktop::slideshow_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("file");
    // The start time and the transition also hold text, but only the file of the static entry
    // counts.
    QTest::newRow("static file")
        << QByteArray("<background><starttime><year>2011</year></starttime>"
                      "<static><duration>10</duration><file>/bg/morning.jpg</file></static>"
                      "<transition><from>/bg/morning.jpg</from><to>/bg/noon.jpg</to></transition></background>")
        << "/bg/morning.jpg";
    // With several sizes the first in document order is taken, not the largest, and the line break
    // before it must not leak into the path.
    QTest::newRow("sizes: the first")
        << QByteArray("<background><static><file>\n  <size width=\"1024\" height=\"768\">/bg/s.jpg</size>"
                      "<size width=\"1920\" height=\"1080\">/bg/l.jpg</size></file></static></background>")
        << "/bg/s.jpg";
    QTest::newRow("no file") << QByteArray("<background/>") << "";
}

void TestWallpaperDesktop::slideshow()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, file);
    QCOMPARE(slideshowFirstFile(xml), file);
}

// Modes that copy pixels 1:1: a screen of 10 x 5 at (100, 50) against the 4 x 2 sample.
void TestWallpaperDesktop::renderExactModes_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QPoint>("at");        // pixel of the rendered screen
    QTest::addColumn<int>("sampleX");      // -1: the background colour
    QTest::addColumn<int>("sampleY");
    QTest::newRow("tiled: origin") << Placement::Tiled << QPoint(0, 0) << 0 << 0;
    // Tiles repeat every 4 columns and 2 rows: 9 mod 4 = 1 and 3 mod 2 = 1.
    QTest::newRow("tiled: repeats across") << Placement::Tiled << QPoint(9, 3) << 1 << 1;
    // 6 mod 4 = 2 and 4 mod 2 = 0; the screen's fifth row starts a third tile that is cut off
    // after one row.
    QTest::newRow("tiled: repeats down") << Placement::Tiled << QPoint(6, 4) << 2 << 0;
    // The margins are (10-4)/2 = 3 and (5-2)/2 = 1, rounded down, so the odd spare row goes below
    // the picture.
    QTest::newRow("centered: picture at (3,1)") << Placement::Centered << QPoint(3, 1) << 0 << 0;
    // From (3,1) the picture ends at (3+3, 1+1) = (6,2); the next two rows probe just outside it.
    QTest::newRow("centered: last pixel") << Placement::Centered << QPoint(6, 2) << 3 << 1;
    QTest::newRow("centered: colour left") << Placement::Centered << QPoint(2, 1) << -1 << -1;
    QTest::newRow("centered: colour below") << Placement::Centered << QPoint(4, 3) << -1 << -1;
    QTest::newRow("none: all colour") << Placement::None << QPoint(0, 0) << -1 << -1;
}

void TestWallpaperDesktop::renderExactModes()
{
    QFETCH(Placement, placement);
    QFETCH(QPoint, at);
    QFETCH(int, sampleX);
    QFETCH(int, sampleY);
    // The origin is away from zero on purpose: pixel (0,0) of the result has to stand for desktop
    // point (100,50).
    const QRect screen(100, 50, 10, 5);
    const QImage out = renderDesktop(sample(), placement, QColor(kBack), screen, {screen});
    QCOMPARE(out.size(), screen.size());
    const QRgb expected = sampleX < 0 ? (kBack | 0xff000000u) : sample().pixel(sampleX, sampleY);
    QCOMPARE(out.pixel(at), expected);
}

// Scaling modes on a solid picture: where the picture lands, not how it is filtered.
void TestWallpaperDesktop::renderScaledModes_data()
{
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<QRect>("covered"); // the part of a 40 x 20 screen the 10 x 10 picture covers
    // Fit uses the smaller of 40/10 and 20/10, so the picture becomes 20 x 20 and starts at
    // (40-20)/2 = 10.
    QTest::newRow("scaled: fit, bars left and right") << Placement::Scaled << QRect(10, 0, 20, 20);
    // Cover uses the larger factor, 4: the picture becomes 40 x 40 and its height is cropped to
    // 20.
    QTest::newRow("zoom: cover") << Placement::Zoom << QRect(0, 0, 40, 20);
    QTest::newRow("stretched") << Placement::Stretched << QRect(0, 0, 40, 20);
    QTest::newRow("spanned: cover") << Placement::Spanned << QRect(0, 0, 40, 20);
}

void TestWallpaperDesktop::renderScaledModes()
{
    QFETCH(Placement, placement);
    QFETCH(QRect, covered);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(qRgb(200, 100, 50));
    // A monitor left of the origin has negative coordinates, while the result is still indexed
    // from 0, as the covered rectangles are.
    const QRect screen(-40, 0, 40, 20);
    const QImage out = renderDesktop(picture, placement, QColor(kBack), screen, {screen});
    for (int y = 0; y < out.height(); ++y) {
        for (int x = 0; x < out.width(); ++x) {
            const QRgb want = covered.contains(x, y) ? qRgb(200, 100, 50) : (kBack | 0xff000000u);
            // QFAIL leaves the method, so only the first wrong pixel is reported, its value in
            // hexadecimal.
            if (out.pixel(x, y) != want)
                QFAIL(qPrintable(QString("pixel %1,%2 is %3").arg(x).arg(y).arg(out.pixel(x, y), 8, 16)));
        }
    }
}

void TestWallpaperDesktop::renderPerMonitor()
{
    // Two monitors side by side, the second lower: each gets the picture
    // centred on itself, and the uncovered corner keeps the colour.
    const QRect left(0, 0, 6, 4), right(6, 2, 6, 4);
    // The union is 12 x 6 and includes two corners that lie on neither monitor.
    const QRect all = left | right;
    const QImage out = renderDesktop(sample(), Placement::Centered, QColor(kBack), all, {left, right});
    QCOMPARE(out.size(), QSize(12, 6));
    // Each 6 x 4 monitor leaves a margin of 1 on every side, so the left picture starts at (1,1).
    QCOMPARE(out.pixel(1, 1), sample().pixel(0, 0));
    // The right monitor starts at (6,2), which puts its picture at (7,3) and the last pixel at
    // (10,4).
    QCOMPARE(out.pixel(7, 3), sample().pixel(0, 0));
    QCOMPARE(out.pixel(10, 4), sample().pixel(3, 1));
    // This point is above the right monitor, so no picture reaches it.
    QCOMPARE(out.pixel(11, 0), kBack | 0xff000000u);
    // Spanned lays one picture over both.
    QImage flat(12, 6, QImage::Format_RGB32);
    // The picture is as large as the union, so covering it needs no scaling.
    flat.fill(qRgb(9, 9, 9));
    const QImage spanned = renderDesktop(flat, Placement::Spanned, QColor(kBack), all, {left, right});
    // The same corner that kept the colour above is now painted, because the picture is laid on
    // the union and not per monitor.
    QCOMPARE(spanned.pixel(11, 0), qRgb(9, 9, 9));
}

// QImage and QColor work without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestWallpaperDesktop)
#include "tst_wallpaper_desktop.moc"
