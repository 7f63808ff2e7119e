// SPDX-License-Identifier: MIT
// The desktop-setting provider against a stand-in gsettings (a shell script
// answering from files, slowly, or never) and a Plasma applet file: it
// never waits for an answer, shows a fallback until one arrives, tells the
// chain when it does, gives up on a hung reader, and follows changes.

#include "seethrough/wallpaper_desktop.h"

#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>
#include <QtTest>

#include <csignal>

using namespace ondrel::platform;
using namespace ondrel::platform::desktop;

namespace {

const QRect kScreen(0, 0, 40, 30);

QImage noise(int w, int h, quint32 seed)
{
    QImage image(w, h, QImage::Format_RGB32);
    quint32 s = seed * 2654435761u + 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            image.setPixel(x, y, 0xff000000u | (s & 0xffffffu));
        }
    return image;
}

// gsettings as far as the provider uses it. Each call is logged; "list-recursively
// S" prints list-S.txt (no file: the schema is unknown), "get S K" prints
// get-S-K.txt, "monitor S" prints a line each time a file poke-S appears.
// A file "hang" makes every read sleep; "slow" delays it by 0.3 s. A listing
// logs "done" once it is printed whole.
const char *kFakeGsettings = R"(#!/bin/sh
dir=$(dirname "$0")
echo "$*" >> "$dir/calls.log"
case "$1" in
monitor)
    while :; do
        if [ -e "$dir/poke-$2" ]; then rm -f "$dir/poke-$2"; echo "picture-options: 'changed'"; fi
        sleep 0.05
    done ;;
esac
if [ -e "$dir/hang" ]; then echo $$ > "$dir/hung.pid"; exec sleep 60; fi
[ -e "$dir/slow" ] && sleep 0.3
case "$1" in
list-recursively) [ -e "$dir/list-$2.txt" ] || { echo "No such schema “$2”" >&2; exit 1; }; cat "$dir/list-$2.txt"; echo "done $*" >> "$dir/calls.log" ;;
get) [ -e "$dir/get-$2-$3.txt" ] || exit 1; cat "$dir/get-$2-$3.txt" ;;
*) exit 1 ;;
esac
)";

class Desk {
public:
    Desk()
    {
        QVERIFY(dir.isValid());
        QFile script(path("gsettings"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(kFakeGsettings);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    void write(const QString &name, const QByteArray &text) const
    {
        QFile f(path(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QString picture(const QString &name, const QImage &image) const
    {
        image.save(path(name));
        return path(name);
    }
    // A GNOME listing with a centred picture (or none) and a colour.
    void gnome(const QString &schema, const QString &file, const char *colour = "#102030",
               const char *options = "centered") const
    {
        const QString uriKey = schema == QLatin1String("org.mate.background") ? "picture-filename" : "picture-uri";
        const QString uri = schema == QLatin1String("org.mate.background") || file.isEmpty()
                                ? file : QUrl::fromLocalFile(file).toString();
        write("list-" + schema + ".txt",
              QString("%1 color-shading-type 'solid'\n%1 picture-options '%4'\n%1 %2 '%3'\n"
                      "%1 primary-color '%5'\n%1 secondary-color '#000000'\n")
                  .arg(schema, uriKey, uri, options, colour)
                  .toUtf8());
    }
    int calls(const QString &prefix) const
    {
        QFile f(path("calls.log"));
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        int n = 0;
        for (const QByteArray &line : f.readAll().split('\n'))
            n += !line.isEmpty() && line.startsWith(prefix.toUtf8()) ? 1 : 0;
        return n;
    }
    DesktopSettingOptions options(Family family, int timeoutMs = 3000) const
    {
        DesktopSettingOptions o;
        o.family = family;
        o.gsettings = path("gsettings");
        o.plasmaFile = path("plasma-org.kde.plasma.desktop-appletsrc");
        o.monitors = [] { return QList<QRect>{kScreen}; };
        o.answerTimeoutMs = timeoutMs;
        o.settleMs = 20;
        return o;
    }

    QTemporaryDir dir;
};

// A provider being watched, as the chain watches it.
struct Watched {
    DesktopSettingSource source;
    int told = 0;
    explicit Watched(DesktopSettingOptions options) : source(makeDesktopSettingProvider(std::move(options)))
    {
        source.provider->watch([this] { ++told; });
    }
    Backdrop fetch(const QRect &area = kScreen, bool *had = nullptr)
    {
        Backdrop b;
        const bool got = source.provider->fetch(area, b);
        if (had)
            *had = got;
        return b;
    }
    bool has()
    {
        bool had = false;
        fetch(kScreen, &had);
        return had;
    }
};

// The screen pixel (x, y) of a picture centred on kScreen as the library does it.
QRgb centred(const QImage &picture, int x, int y)
{
    return picture.pixel(x - (kScreen.width() - picture.width()) / 2, y - (kScreen.height() - picture.height()) / 2);
}

} // namespace

class TestWallpaperDesktop : public QObject {
    Q_OBJECT
private slots:
    void fallbackUntilTheAnswer_data();
    void fallbackUntilTheAnswer();
    void darkSchemePicksTheDarkPicture();
    void hungReaderIsGivenUp();
    void changesAreFollowed();
    void nothingToShow_data();
    void nothingToShow();
    void plasmaFileReadAndFollowed();
    void goneWhilePainting();
    void unknownDesktopReadsNothing();
};

void TestWallpaperDesktop::fallbackUntilTheAnswer_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("schema");
    QTest::newRow("Unity") << int(Family::Unity) << "org.gnome.desktop.background";
    QTest::newRow("Cinnamon") << int(Family::Cinnamon) << "org.cinnamon.desktop.background";
    QTest::newRow("MATE") << int(Family::Mate) << "org.mate.background";
}

void TestWallpaperDesktop::fallbackUntilTheAnswer()
{
    QFETCH(int, family);
    QFETCH(QString, schema);
    Desk desk;
    const QImage picture = noise(14, 10, 1);
    desk.gnome(schema, desk.picture("p.png", picture));
    desk.write("slow", "");
    Watched w(desk.options(Family(family)));
    QVERIFY(w.source.colour() == std::nullopt);

    // Asked before the answer: the neutral colour, at once.
    bool had = false;
    const Backdrop first = w.fetch(kScreen, &had);
    QVERIFY(had);
    QCOMPARE(int(first.kind), int(Backdrop::Kind::Solid));
    QCOMPARE(first.colour, neutralDesktopColour());
    QCOMPARE(w.told, 0);

    QTRY_COMPARE(w.told, 1);
    const QRect area(12, 8, 9, 7); // across the picture's top left corner
    const Backdrop b = w.fetch(area);
    QCOMPARE(int(b.kind), int(Backdrop::Kind::Picture));
    QCOMPARE(b.picture.size(), area.size());
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x) {
            const int sx = area.x() + x, sy = area.y() + y;
            const bool onPicture = sx >= 13 && sx < 27 && sy >= 10 && sy < 20;
            QCOMPARE(b.picture.pixel(x, y), onPicture ? centred(picture, sx, sy) : qRgb(0x10, 0x20, 0x30));
        }
    QVERIFY(w.source.colour() == std::optional<QColor>(QColor(0x10, 0x20, 0x30)));
    QCOMPARE(desk.calls("list-recursively " + schema), 1);
    QTRY_COMPARE(desk.calls("monitor " + schema), 1);
    QCOMPARE(desk.calls("get"), 0); // only GNOME follows the colour scheme
}

void TestWallpaperDesktop::darkSchemePicksTheDarkPicture()
{
    Desk desk;
    const QImage light = noise(14, 10, 2), dark = noise(14, 10, 3);
    const QString schema = "org.gnome.desktop.background";
    desk.write("list-" + schema + ".txt",
               QString("%1 picture-options 'centered'\n%1 picture-uri '%2'\n%1 picture-uri-dark '%3'\n")
                   .arg(schema, QUrl::fromLocalFile(desk.picture("l.png", light)).toString(),
                        QUrl::fromLocalFile(desk.picture("d.png", dark)).toString())
                   .toUtf8());
    desk.write("get-org.gnome.desktop.interface-color-scheme.txt", "'prefer-dark'\n");
    Watched w(desk.options(Family::Gnome));
    QTRY_COMPARE(w.told, 1);
    // Mutter centres at monitor/2 - picture/2: (20 - 7, 15 - 5).
    QCOMPARE(w.fetch().picture.pixel(13, 10), dark.pixel(0, 0));
    QTRY_COMPARE(desk.calls("monitor org.gnome.desktop.interface color-scheme"), 1);

    // Back to the default scheme: the light picture, without a restart.
    desk.write("get-org.gnome.desktop.interface-color-scheme.txt", "'default'\n");
    desk.write("poke-org.gnome.desktop.interface", "");
    QTRY_COMPARE(w.told, 2);
    QCOMPARE(w.fetch().picture.pixel(13, 10), light.pixel(0, 0));
}

void TestWallpaperDesktop::hungReaderIsGivenUp()
{
    Desk desk;
    desk.gnome("org.gnome.desktop.background", desk.picture("p.png", noise(8, 8, 4)));
    desk.write("hang", "");
    Watched w(desk.options(Family::Gnome, 1000)); // time enough for a loaded machine to start the reader
    QCOMPARE(int(w.fetch().kind), int(Backdrop::Kind::Solid)); // not waiting for it
    QTRY_VERIFY(QFile::exists(desk.path("hung.pid")));
    QFile pidFile(desk.path("hung.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toLong());
    QVERIFY(pid > 0);

    // After the bound: given up, the reader gone, the next source's turn.
    QTRY_COMPARE(w.told, 1);
    QVERIFY(!w.has());
    QCOMPARE(::kill(pid, 0), -1);
    QVERIFY(w.source.colour() == std::nullopt);

    // The settings service comes back: the next change is read.
    QFile::remove(desk.path("hang"));
    desk.write("poke-org.gnome.desktop.background", "");
    QTRY_COMPARE(w.told, 2);
    QVERIFY(w.has());
    QCOMPARE(int(w.fetch().kind), int(Backdrop::Kind::Picture));
}

void TestWallpaperDesktop::changesAreFollowed()
{
    Desk desk;
    const QString schema = "org.cinnamon.desktop.background";
    const QImage a = noise(14, 10, 5), b = noise(14, 10, 6);
    desk.gnome(schema, desk.picture("a.png", a));
    Watched w(desk.options(Family::Cinnamon));
    QTRY_COMPARE(w.told, 1);
    QCOMPARE(w.fetch().picture.pixel(13, 10), a.pixel(0, 0));

    desk.gnome(schema, desk.picture("b.png", b), "#405060");
    desk.write("poke-" + schema, "");
    QTRY_COMPARE(w.told, 2);
    QCOMPARE(w.fetch().picture.pixel(13, 10), b.pixel(0, 0));
    QCOMPARE(w.fetch().picture.pixel(0, 0), qRgb(0x40, 0x50, 0x60));
    QVERIFY(w.source.colour() == std::optional<QColor>(QColor(0x40, 0x50, 0x60)));

    // A change of a key that alters nothing shown: read, but no repaint.
    // A change of the colour, made once that read is printed, is then told
    // by itself: the read before it was handled without a word.
    const int reads = desk.calls("done list-recursively");
    desk.write("poke-" + schema, "");
    QTRY_COMPARE(desk.calls("done list-recursively"), reads + 1);
    desk.gnome(schema, desk.picture("b.png", b), "#708090");
    desk.write("poke-" + schema, "");
    QTRY_COMPARE(w.fetch().picture.pixel(0, 0), qRgb(0x70, 0x80, 0x90));
    QCOMPARE(w.told, 3);
}

void TestWallpaperDesktop::nothingToShow_data()
{
    QTest::addColumn<QString>("why");
    QTest::newRow("schema not installed") << "schema";
    QTest::newRow("picture unreadable") << "picture";
    QTest::newRow("MATE draws no background") << "mate-off";
    QTest::newRow("no gsettings program") << "no-program";
}

void TestWallpaperDesktop::nothingToShow()
{
    QFETCH(QString, why);
    Desk desk;
    Family family = Family::Gnome;
    DesktopSettingOptions options = desk.options(family);
    if (why == "picture") {
        desk.gnome("org.gnome.desktop.background", desk.path("missing.png"));
    } else if (why == "mate-off") {
        options.family = Family::Mate;
        desk.write("list-org.mate.background.txt", "org.mate.background draw-background false\n");
    } else if (why == "no-program") {
        options.gsettings.clear();
    }
    Watched w(options);
    QTRY_COMPARE(w.told, 1);
    QVERIFY(!w.has());
    // The colour is known whenever the settings were read.
    QCOMPARE(w.source.colour().has_value(), why == "picture");
}

void TestWallpaperDesktop::plasmaFileReadAndFollowed()
{
    Desk desk;
    const QImage a = noise(14, 10, 7), b = noise(14, 10, 8);
    auto appletsrc = [&](const QString &file, const char *extra) {
        return QString("[Containments][1]\nplugin=org.kde.desktopcontainment\nlastScreen=0\n\n"
                       "[Containments][1][Wallpaper][org.kde.image][General]\nImage=file://%1\n%2")
            .arg(file, extra)
            .toUtf8();
    };
    desk.write("plasma-org.kde.plasma.desktop-appletsrc", appletsrc(desk.picture("a.png", a), "FillMode=6\n"));
    Watched w(desk.options(Family::Plasma));
    // A local file, read at once: the colour is known before the picture is painted.
    QVERIFY(w.source.colour() == std::optional<QColor>(QColor(Qt::black))); // Plasma's without a Color key
    QTRY_COMPARE(w.told, 1);
    const Backdrop first = w.fetch();
    QCOMPARE(int(first.kind), int(Backdrop::Kind::Picture));
    QCOMPARE(first.picture.pixel(13, 10), a.pixel(0, 0));
    QCOMPARE(first.picture.pixel(0, 0), qRgb(0, 0, 0));
    QCOMPARE(desk.calls(""), 0); // and no gsettings

    // Plasma saves by writing a new file over the old one.
    const int before = w.told;
    desk.write("new", appletsrc(desk.picture("b.png", b), "FillMode=6\nColor=1,2,3\n"));
    QVERIFY(QFile::remove(desk.path("plasma-org.kde.plasma.desktop-appletsrc")));
    QVERIFY(QFile::rename(desk.path("new"), desk.path("plasma-org.kde.plasma.desktop-appletsrc")));
    QTRY_VERIFY(w.told > before);
    QTRY_COMPARE(w.fetch().picture.pixel(13, 10), b.pixel(0, 0));
    QCOMPARE(w.fetch().picture.pixel(0, 0), qRgb(1, 2, 3));

    // The new file is watched too: an edit in place (no change to the folder) is seen.
    desk.write("plasma-org.kde.plasma.desktop-appletsrc", appletsrc(desk.path("b.png"), "FillMode=6\nColor=4,5,6\n"));
    QTRY_COMPARE(w.fetch().picture.pixel(0, 0), qRgb(4, 5, 6));
}

void TestWallpaperDesktop::goneWhilePainting()
{
    // Plasma's file is read at once and its picture painted off the UI
    // thread: a provider gone before the painting is done must not hear of it.
    Desk desk;
    const QImage big = noise(1600, 1000, 10);
    desk.write("plasma-org.kde.plasma.desktop-appletsrc",
               QString("[Containments][1]\nplugin=org.kde.desktopcontainment\n"
                       "[Containments][1][Wallpaper][org.kde.image][General]\nImage=%1\nFillMode=1\nBlur=true\n")
                   .arg(desk.picture("big.png", big))
                   .toUtf8());
    DesktopSettingOptions options = desk.options(Family::Plasma);
    options.monitors = [] { return QList<QRect>{QRect(0, 0, 1200, 900)}; };
    int told = 0;
    {
        DesktopSettingSource source = makeDesktopSettingProvider(options);
        source.provider->watch([&told] { ++told; });
    }
    QThreadPool::globalInstance()->waitForDone(10000);
    QCoreApplication::processEvents();
    QCOMPARE(told, 0);
}

void TestWallpaperDesktop::unknownDesktopReadsNothing()
{
    Desk desk;
    desk.gnome("org.gnome.desktop.background", desk.picture("p.png", noise(8, 8, 9)));
    Watched w(desk.options(Family::None));
    QVERIFY(!w.has());
    // A GNOME provider made after it reads and answers; by then anything
    // the first had put off would have run too.
    Watched control(desk.options(Family::Gnome));
    QTRY_COMPARE(control.told, 1);
    QCOMPARE(desk.calls("list-recursively"), 1);
    QCOMPARE(w.told, 0);
    QVERIFY(!w.has());
}

QTEST_GUILESS_MAIN(TestWallpaperDesktop)
#include "tst_wallpaper_desktop.moc"
