// SPDX-License-Identifier: MIT
// Reading what a desktop's settings say about its background: the family
// from XDG_CURRENT_DESKTOP, gsettings listings of GNOME's, Cinnamon's and
// MATE's schemas, Plasma's applet file, wallpaper packages and GNOME's
// background XML.

#include "seethrough/desktopsettings.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ondrel::platform::desktop;

// Checks that settings text from several desktops is read into the right background description:
// family and renderer, picture file, placement, shading and colours. Most tests are tables, where
// one method fills the rows with an input and the expected result and its partner runs once per
// row, passes the input to a single function and compares what comes back. The inputs are
// literals, so no desktop has to be running; only the package test touches the disk, in a
// temporary directory. The metatype declarations let these enums be stored in the table's columns.
Q_DECLARE_METATYPE(ondrel::platform::desktop::Family)
Q_DECLARE_METATYPE(ondrel::platform::desktop::Renderer)
Q_DECLARE_METATYPE(ondrel::platform::desktop::Placement)
Q_DECLARE_METATYPE(ondrel::platform::desktop::Shading)
Q_DECLARE_METATYPE(ondrel::platform::desktop::FillMode)

class TestDesktopSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: it calls the one ending in _data first, then its namesake
    // once for each row. Renaming one of a pair without the other breaks the link between them.
    void family_data();
    void family();
    void placementAndShading();
    void gvariant_data();
    void gvariant();
    void gsettingsListing_data();
    void gsettingsListing();
    void plasmaSettings_data();
    void plasmaSettings();
    void packageImageNearestScreen();
    void slideshow_data();
    void slideshow();
};

void TestDesktopSettings::family_data()
{
    // Values streamed into a row must follow the order and types of the columns declared here.
    // Plain string literals are stored as QString, which is why they fit the QString columns.
    QTest::addColumn<QString>("names");
    QTest::addColumn<Family>("family");
    QTest::addColumn<Renderer>("renderer");
    QTest::newRow("GNOME") << "GNOME" << Family::Gnome << Renderer::Mutter;
    // The variable holds a colon-separated list. Here the first name decides nothing and the
    // second one gives the family.
    QTest::newRow("Ubuntu's GNOME") << "ubuntu:GNOME" << Family::Gnome << Renderer::Mutter;
    QTest::newRow("GNOME Classic") << "GNOME-Classic:GNOME" << Family::Gnome << Renderer::Mutter;
    // This list also contains GNOME, yet the more specific name has to win, because the two
    // families have different renderers.
    QTest::newRow("Flashback is not gnome-shell") << "GNOME-Flashback:GNOME" << Family::GnomeFlashback
                                                  << Renderer::GnomeDesktop;
    // Budgie also lists GNOME and shares its renderer, so only the family column tells the two
    // apart.
    QTest::newRow("Budgie") << "Budgie:GNOME" << Family::Budgie << Renderer::Mutter;
    QTest::newRow("Unity") << "Unity:Unity7:ubuntu" << Family::Unity << Renderer::GnomeDesktop;
    QTest::newRow("Cinnamon") << "X-Cinnamon" << Family::Cinnamon << Renderer::Cinnamon;
    QTest::newRow("MATE") << "MATE" << Family::Mate << Renderer::Mate;
    QTest::newRow("Plasma") << "KDE" << Family::Plasma << Renderer::Plasma;
    // For rows with Family::None the renderer is only a filler to complete the row; family() does
    // not compare it.
    QTest::newRow("XFCE paints a root pixmap") << "XFCE" << Family::None << Renderer::GnomeDesktop;
    QTest::newRow("LXDE") << "LXDE" << Family::None << Renderer::GnomeDesktop;
    QTest::newRow("case matters") << "gnome" << Family::None << Renderer::GnomeDesktop;
    QTest::newRow("unset") << "" << Family::None << Renderer::GnomeDesktop;
}

void TestDesktopSettings::family()
{
    QFETCH(QString, names);
    QFETCH(Family, family);
    QFETCH(Renderer, renderer);
    QCOMPARE(familyFromCurrentDesktop(names), family);
    // Only a recognised family has its renderer checked, so what rendererOf gives for None is left
    // open by this test.
    if (family != Family::None)
        QCOMPARE(rendererOf(family), renderer);
}

// Plain loops instead of a table: the first mismatch ends the whole method, so later pairs are not
// tried in that run.
void TestDesktopSettings::placementAndShading()
{
    // The last pair is a made-up word and pins the fallback: an unknown placement reads as Zoom.
    const QList<QPair<QString, Placement>> placements = {
        {"none", Placement::None},         {"wallpaper", Placement::Tiled},
        {"centered", Placement::Centered}, {"scaled", Placement::Scaled},
        {"stretched", Placement::Stretched}, {"zoom", Placement::Zoom},
        {"spanned", Placement::Spanned},   {"sideways", Placement::Zoom},
    };
    for (const auto &[text, placement] : placements)
        QCOMPARE(placementFromGnome(text), placement);

    // Both spellings of a gradient go through the same function, and an unknown word falls back to
    // Solid, so no gradient is drawn.
    const QList<QPair<QString, Shading>> shadings = {
        {"solid", Shading::Solid},
        {"horizontal", Shading::Horizontal},
        {"vertical", Shading::Vertical},
        {"horizontal-gradient", Shading::Horizontal}, // MATE's words
        {"vertical-gradient", Shading::Vertical},
        {"diagonal", Shading::Solid},
    };
    for (const auto &[text, shading] : shadings)
        QCOMPARE(shadingFromGnome(text), shading);

    // The cast back to int ties the enum's numeric values to the numbers Plasma stores, 0 to 6.
    // Reordering FillMode's members would fail here.
    for (int mode = 0; mode <= 6; ++mode)
        QCOMPARE(int(fillModeFromPlasma(mode)), mode);
    // One past either end of the range gives the crop mode, the same result as a Plasma file with
    // no FillMode at all.
    QCOMPARE(fillModeFromPlasma(7), FillMode::PreserveAspectCrop);
    QCOMPARE(fillModeFromPlasma(-1), FillMode::PreserveAspectCrop);
}

// Where isString is false, the text column is a filler that gvariant() does not compare.
void TestDesktopSettings::gvariant_data()
{
    QTest::addColumn<QString>("printed");
    QTest::addColumn<bool>("isString");
    QTest::addColumn<QString>("text");
    // The newline after the closing quote must not end up in the text or make the value invalid.
    QTest::newRow("single quotes") << "'zoom'\n" << true << "zoom";
    QTest::newRow("double quotes keep an apostrophe") << "\"file:///home/o'neil/a.png\"" << true
                                                      << "file:///home/o'neil/a.png";
    // After C++ unescaping the input is 'it\'s' with one backslash; the parser has to drop it and
    // not take that quote as the end.
    QTest::newRow("escaped quote") << "'it\\'s'" << true << "it's";
    // An empty string is still a string: the result holds a value whose text is empty, unlike the
    // two rows below, which hold none.
    QTest::newRow("empty string") << "''" << true << "";
    QTest::newRow("number") << "uint32 5" << false << "";
    // Without a closing quote nothing is returned, not even the part that was read.
    QTest::newRow("unterminated") << "'abc" << false << "";
}

void TestDesktopSettings::gvariant()
{
    QFETCH(QString, printed);
    QFETCH(bool, isString);
    QFETCH(QString, text);
    const auto s = gvariantString(printed);
    QCOMPARE(s.has_value(), isString);
    // The optional may be empty here, as rows that expect no string get this far, so it must be
    // tested before it is dereferenced.
    if (s)
        QCOMPARE(*s, text);
}

void TestDesktopSettings::gsettingsListing_data()
{
    // Each line is a schema, a key and a printed value. The opacity and desktop icon keys have no
    // expected column; they stand among the others as they would in a real listing.
    const QString gnome = QStringLiteral(
        "org.gnome.desktop.background color-shading-type 'vertical'\n"
        "org.gnome.desktop.background picture-opacity 100\n"
        "org.gnome.desktop.background picture-options 'centered'\n"
        "org.gnome.desktop.background picture-uri 'file:///usr/share/backgrounds/My%20Day.jpg'\n"
        "org.gnome.desktop.background picture-uri-dark 'file:///usr/share/backgrounds/night.png'\n"
        "org.gnome.desktop.background primary-color '#023c88'\n"
        "org.gnome.desktop.background secondary-color '#5789ca'\n"
        "org.gnome.desktop.background show-desktop-icons false\n");
    const QColor blue(0x02, 0x3c, 0x88), light(0x57, 0x89, 0xca);
    // The family travels as an int, so each row casts it and gsettingsListing() casts it back. The
    // column and its QFETCH must keep the same type.
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("found");
    QTest::addColumn<Renderer>("renderer");
    QTest::addColumn<QString>("file");
    QTest::addColumn<Placement>("placement");
    QTest::addColumn<Shading>("shading");
    QTest::addColumn<QColor>("primary");
    QTest::addColumn<QColor>("secondary");

    QTest::newRow("GNOME, light") << int(Family::Gnome) << gnome << false << true << Renderer::Mutter
                                  << "/usr/share/backgrounds/My Day.jpg" << Placement::Centered
                                  << Shading::Vertical << blue << light;
    // Same listing as the row above; only the dark flag changes, and with it only the picture.
    QTest::newRow("GNOME, dark") << int(Family::Gnome) << gnome << true << true << Renderer::Mutter
                                 << "/usr/share/backgrounds/night.png" << Placement::Centered
                                 << Shading::Vertical << blue << light;
    QTest::newRow("Unity reads GNOME's schema, drawn by the library")
        << int(Family::Unity) << gnome << false << true << Renderer::GnomeDesktop
        << "/usr/share/backgrounds/My Day.jpg" << Placement::Centered << Shading::Vertical << blue << light;
    // An empty dark URI falls back to the light one, and a bare path is accepted where a URI is
    // usual. The keys left out show the defaults: Zoom, Solid and black for both colours.
    QTest::newRow("dark without a dark picture")
        << int(Family::Gnome)
        << "org.gnome.desktop.background picture-uri '/srv/a.png'\n"
           "org.gnome.desktop.background picture-uri-dark ''\n"
        << true << true << Renderer::Mutter << "/srv/a.png" << Placement::Zoom << Shading::Solid
        << QColor(Qt::black) << QColor(Qt::black);
    // The background is still found, only its file is empty, so the colour can be drawn. In the
    // short form each digit is doubled: #abc is aa, bb, cc, and the missing secondary colour takes
    // that value too.
    QTest::newRow("a remote picture is none; no secondary: the primary")
        << int(Family::Gnome)
        << "org.gnome.desktop.background picture-uri 'https://example.invalid/a.png'\n"
           "org.gnome.desktop.background picture-options 'none'\n"
           "org.gnome.desktop.background primary-color '#abc'\n"
        << false << true << Renderer::Mutter << "" << Placement::None << Shading::Solid
        << QColor(0xaa, 0xbb, 0xcc) << QColor(0xaa, 0xbb, 0xcc);
    // The key name matches but the schema does not, so there is no result. The values after found
    // are fillers.
    QTest::newRow("GNOME's schema not installed")
        << int(Family::Gnome) << "org.gnome.desktop.screensaver picture-uri 'file:///lock.png'\n" << false
        << false << Renderer::Mutter << "" << Placement::Zoom << Shading::Solid << QColor() << QColor();
    // The GNOME line comes last on purpose: a reader that matched keys without their schema would
    // end up with not-this.png.
    QTest::newRow("Cinnamon")
        << int(Family::Cinnamon)
        << "org.cinnamon.desktop.background color-shading-type 'horizontal'\n"
           "org.cinnamon.desktop.background picture-opacity 100\n"
           "org.cinnamon.desktop.background picture-options 'spanned'\n"
           "org.cinnamon.desktop.background picture-uri 'file:///pics/c.png'\n"
           "org.cinnamon.desktop.background primary-color '#102030'\n"
           "org.cinnamon.desktop.background secondary-color '#405060'\n"
           "org.gnome.desktop.background picture-uri 'file:///pics/not-this.png'\n"
        << false << true << Renderer::Cinnamon << "/pics/c.png" << Placement::Spanned << Shading::Horizontal
        << QColor(0x10, 0x20, 0x30) << QColor(0x40, 0x50, 0x60);
    // MATE stores a plain path under picture-filename, not a URI under picture-uri, and its
    // colours may have upper-case hex digits.
    QTest::newRow("MATE: a file name, MATE's gradient words")
        << int(Family::Mate)
        << "org.mate.background background-fade true\n"
           "org.mate.background color-shading-type 'vertical-gradient'\n"
           "org.mate.background draw-background true\n"
           "org.mate.background picture-filename '/usr/share/backgrounds/mate/desktop/Stripes.png'\n"
           "org.mate.background picture-options 'wallpaper'\n"
           "org.mate.background primary-color '#5891BC'\n"
           "org.mate.background secondary-color '#3C8F25'\n"
        << false << true << Renderer::Mate << "/usr/share/backgrounds/mate/desktop/Stripes.png"
        << Placement::Tiled << Shading::Vertical << QColor(0x58, 0x91, 0xbc) << QColor(0x3c, 0x8f, 0x25);
    // Switching the drawing off gives no result at all, even though a picture is named.
    QTest::newRow("MATE draws no background")
        << int(Family::Mate)
        << "org.mate.background draw-background false\n"
           "org.mate.background picture-filename '/a.png'\n"
        << false << false << Renderer::Mate << "" << Placement::Zoom << Shading::Solid << QColor() << QColor();
}

void TestDesktopSettings::gsettingsListing()
{
    QFETCH(int, family);
    QFETCH(QString, listing);
    QFETCH(bool, dark);
    QFETCH(bool, found);
    QFETCH(Renderer, renderer);
    QFETCH(QString, file);
    QFETCH(Placement, placement);
    QFETCH(Shading, shading);
    QFETCH(QColor, primary);
    QFETCH(QColor, secondary);
    const auto bg = gsettingsBackground(Family(family), listing, dark);
    QCOMPARE(bg.has_value(), found);
    // Rows that expect nothing end here, so their remaining columns are not compared, and the
    // optional is not dereferenced when empty.
    if (!bg)
        return;
    QCOMPARE(bg->renderer, renderer);
    QCOMPARE(bg->file, file);
    QCOMPARE(bg->placement, placement);
    QCOMPARE(bg->shading, shading);
    QCOMPARE(bg->primary, primary);
    QCOMPARE(bg->secondary, secondary);
}

void TestDesktopSettings::plasmaSettings_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QString>("file");
    QTest::addColumn<FillMode>("fillMode");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("blur");

    // The desktop of screen 1 comes first in the text, so taking the first one would give
    // right.png; lastScreen=0 makes containment 2 win. That one names no wallpaperplugin and is
    // still accepted for its image group. FillMode=3 is Tile.
    QTest::newRow("two screens: the lowest screen's desktop")
        << "[Containments][7]\nlastScreen=1\nplugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.image\n\n"
           "[Containments][7][Wallpaper][org.kde.image][General]\nImage=file:///pics/right.png\n\n"
           "[Containments][2]\nlastScreen=0\nplugin=org.kde.desktopcontainment\n\n"
           "[Containments][2][Wallpaper][org.kde.image][General]\nFillMode=3\nImage=/pics/left.png\nColor=10,20,30\n"
        << true << "/pics/left.png" << FillMode::Tile << QColor(10, 20, 30) << false;
    // Containments 1 and 3 both have the lower screen number and an image group, but one is a
    // panel and the other uses the colour plugin, whose image group no longer applies. That leaves
    // containment 4 on screen 2.
    QTest::newRow("panel and colour plugin skipped; no Color is black")
        << "[Containments][1]\nplugin=org.kde.panel\nlastScreen=0\n"
           "[Containments][1][Wallpaper][org.kde.image][General]\nImage=/pics/panel.png\n"
           "[Containments][3]\nplugin=org.kde.desktopcontainment\nwallpaperplugin=org.kde.color\nlastScreen=0\n"
           "[Containments][3][Wallpaper][org.kde.image][General]\nImage=/pics/old.png\n"
           "[Containments][4]\nplugin=org.kde.desktopcontainment\nlastScreen=2\n"
           "[Containments][4][Wallpaper][org.kde.image][General]\nImage=file:///pics/desk.jpg\nFillMode=6\n"
        << true << "/pics/desk.jpg" << FillMode::Pad << QColor(Qt::black) << false;
    // A fourth component of 255 is full opacity, so the colour equals the one built from three
    // components. A lone desktop without lastScreen is accepted as well.
    QTest::newRow("blur, colour with alpha")
        << "[Containments][1]\nplugin=org.kde.desktopcontainment\n"
           "[Containments][1][Wallpaper][org.kde.image][General]\nBlur=true\nColor=200,100,50,255\nFillMode=1\n"
           "Image=/pics/b.png\n"
        << true << "/pics/b.png" << FillMode::PreserveAspectFit << QColor(200, 100, 50) << true;
    QTest::newRow("no FillMode is crop")
        << "[Containments][1]\nplugin=org.kde.desktopcontainment\n"
           "[Containments][1][Wallpaper][org.kde.image][General]\nImage=/pics/c.png\nBlur=false\n"
        << true << "/pics/c.png" << FillMode::PreserveAspectCrop << QColor(Qt::black) << false;
    // Image counts only inside a containment's wallpaper group; the same key in an unrelated group
    // must not be picked up.
    QTest::newRow("no image wallpaper")
        << "[Containments][1]\nplugin=org.kde.desktopcontainment\n[General]\nImage=/not/this.png\n"
        << false << "" << FillMode::PreserveAspectCrop << QColor() << false;
}

void TestDesktopSettings::plasmaSettings()
{
    QFETCH(QString, text);
    QFETCH(bool, found);
    QFETCH(QString, file);
    QFETCH(FillMode, fillMode);
    QFETCH(QColor, colour);
    QFETCH(bool, blur);
    const auto bg = plasmaBackground(text);
    QCOMPARE(bg.has_value(), found);
    if (!bg)
        return;
    QCOMPARE(bg->renderer, Renderer::Plasma);
    QCOMPARE(bg->file, file);
    QCOMPARE(bg->fillMode, fillMode);
    // Plasma's single Color entry arrives in the primary colour.
    QCOMPARE(bg->primary, colour);
    QCOMPARE(bg->blur, blur);
}

void TestDesktopSettings::packageImageNearestScreen()
{
    // The directory and all that is created in it are removed when this object goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("Pkg/contents/images"));
    // The files stay empty, so the choice can rest only on the sizes in their names.
    for (const char *name : {"1280x800.png", "1920x1080.png", "3840x2160.png"}) {
        QFile f(dir.filePath(QString("Pkg/contents/images/") + name));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QFile plain(dir.filePath("plain.png"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // No name matches exactly. 1920x1080 has the right width and is 120 rows short, while
    // 3840x2160 would cover the screen but is much further off: nearest wins here, not covering as
    // in the slideshow test.
    QCOMPARE(resolvePictureFile(dir.filePath("Pkg"), QSize(1920, 1200)),
             dir.filePath("Pkg/contents/images/1920x1080.png"));
    QCOMPARE(resolvePictureFile(dir.filePath("Pkg"), QSize(1024, 768)),
             dir.filePath("Pkg/contents/images/1280x800.png"));
    // A path to an ordinary file comes back unchanged, whatever the screen size.
    QCOMPARE(resolvePictureFile(dir.filePath("plain.png"), QSize(1, 1)), dir.filePath("plain.png"));
    // A path that does not exist gives an empty string, so a caller can tell there is no picture
    // to load.
    QCOMPARE(resolvePictureFile(dir.filePath("missing.png"), QSize(1, 1)), QString());
}

void TestDesktopSettings::slideshow_data()
{
    // Here the file element holds one entry per screen size instead of a path, with line breaks
    // between them that must not be read as a file name.
    const QByteArray sizes("<background><static><duration>8640000.0</duration><file>\n"
                           "  <size width=\"1280\" height=\"800\">/bg/1280x800.svg</size>\n"
                           "  <size width=\"1920\" height=\"1080\">/bg/1920x1080.svg</size>\n"
                           "  <size width=\"3840\" height=\"2160\">/bg/3840x2160.svg</size>\n"
                           "</file></static></background>");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("file");
    // The picture comes from the static part; the transition's pictures and the start time play no
    // role.
    QTest::newRow("static file")
        << QByteArray("<background><starttime><year>2011</year></starttime>"
                      "<static><duration>10</duration><file>/bg/morning.jpg</file></static>"
                      "<transition><from>/bg/morning.jpg</from><to>/bg/noon.jpg</to></transition></background>")
        << QSize(1280, 800) << "/bg/morning.jpg";
    QTest::newRow("sizes: exactly the screen") << sizes << QSize(1280, 800) << "/bg/1280x800.svg";
    // 1280x800 is too small both ways; 1920x1080 and 3840x2160 both cover 1600x900, and the
    // smaller of them is taken.
    QTest::newRow("sizes: the smallest that covers") << sizes << QSize(1600, 900) << "/bg/1920x1080.svg";
    // 5120x2880 exceeds every entry, so the largest is used instead of giving no file.
    QTest::newRow("sizes: none covers, the largest") << sizes << QSize(5120, 2880) << "/bg/3840x2160.svg";
    QTest::newRow("no file") << QByteArray("<background/>") << QSize(1, 1) << "";
}

void TestDesktopSettings::slideshow()
{
    QFETCH(QByteArray, xml);
    QFETCH(QSize, screen);
    QFETCH(QString, file);
    QCOMPARE(slideshowFirstFile(xml, screen), file);
}

// Starts a QCoreApplication, so no display is needed; QColor is a plain value that works without a
// GUI application. The include below is needed because the class with Q_OBJECT is declared in a
// source file, not in a header.
QTEST_GUILESS_MAIN(TestDesktopSettings)
#include "tst_desktopsettings.moc"
