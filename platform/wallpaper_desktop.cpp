// SPDX-License-Identifier: MIT
#include "platform/wallpaper_desktop.h"
#include "platform/wallpaper.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <climits>
#include <cstdlib>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace ondrel::platform {

namespace desktop {

Placement placementFromGnome(const QString &option)
{
    static const struct { const char *name; Placement placement; } names[] = {
        {"none", Placement::None},         {"wallpaper", Placement::Tiled},
        {"centered", Placement::Centered}, {"scaled", Placement::Scaled},
        {"stretched", Placement::Stretched}, {"zoom", Placement::Zoom},
        {"spanned", Placement::Spanned},
    };
    for (const auto &n : names) {
        if (option == QLatin1String(n.name))
            return n.placement;
    }
    // An unknown or empty option falls back to Zoom, which is also what gnomePicture gets when the
    // listing has no picture-options line.
    return Placement::Zoom;
}

Placement placementFromPlasma(int fillMode)
{
    switch (fillMode) {
    case 0: return Placement::Stretched;  // Stretch
    case 1: return Placement::Scaled;     // PreserveAspectFit
    case 3:                               // Tile
    case 4:                               // TileVertically
    case 5: return Placement::Tiled;      // TileHorizontally
    case 6: return Placement::Centered;   // Pad
    default: return Placement::Zoom;      // 2, PreserveAspectCrop
    }
}

// Reads a string as gsettings prints it, in single or double quotes. Text without the same quote
// at both ends, such as a bare number, gives nullopt.
std::optional<QString> gvariantString(const QString &printed)
{
    QString s = printed.trimmed();
    if (s.size() < 2)
        return std::nullopt;
    const QChar quote = s.front();
    if ((quote != u'\'' && quote != u'"') || s.back() != quote)
        return std::nullopt;
    QString out;
    // Starts after the opening quote and stops before the closing one.
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        QChar c = s[i];
        // A backslash takes the next character with it only when that is not the closing quote:
        // 'it\'s' gives it's, while in 'a\' the backslash itself is kept.
        if (c == u'\\' && i + 2 < s.size()) {
            c = s[++i];
            if (c == u'n') c = u'\n';
            else if (c == u't') c = u'\t';
        }
        out += c;
    }
    return out;
}

QColor gnomeColour(const QString &text)
{
    const QString t = text.trimmed();
    QColor c = QColor::fromString(t);
    if (c.isValid())
        return c;
    // An invalid QColor stands for "no colour known"; callers test isValid() and choose their own
    // fallback.
    return {};
}

namespace {

// Plain absolute paths pass through unchanged and file: URLs are decoded to a path. Any other
// scheme gives an empty string, as nothing is fetched from elsewhere.
QString localFile(const QString &uri)
{
    if (uri.isEmpty())
        return {};
    if (uri.startsWith(u'/'))
        return uri;
    const QUrl url(uri);
    return url.isLocalFile() ? url.toLocalFile() : QString();
}

} // namespace

// Each line of the listing reads "schema key value". Keys that are missing or whose value is not a
// quoted string stay empty, which leads to no file, Zoom placement or an invalid colour.
DesktopPicture gnomePicture(const QString &listing, bool dark)
{
    QString uri, darkUri, options, colour;
    for (const QString &line : listing.split(u'\n')) {
        const QStringList parts = line.split(u' ');
        if (parts.size() < 3 || parts[0] != QLatin1String("org.gnome.desktop.background"))
            continue;
        const QString value = gvariantString(parts.mid(2).join(u' ')).value_or(QString());
        const QString &key = parts[1];
        if (key == QLatin1String("picture-uri")) uri = value;
        else if (key == QLatin1String("picture-uri-dark")) darkUri = value;
        else if (key == QLatin1String("picture-options")) options = value;
        else if (key == QLatin1String("primary-color")) colour = value;
    }
    DesktopPicture picture;
    // The dark picture is used only when one is set; otherwise the dark scheme shows the ordinary
    // one.
    picture.file = localFile(dark && !darkUri.isEmpty() ? darkUri : uri);
    picture.placement = placementFromGnome(options);
    picture.colour = gnomeColour(colour);
    return picture;
}

// Goes through the settings line by line, collecting what belongs to each containment, and then
// picks one: the containment with an image and the lowest lastScreen. Nothing can be chosen during
// the reading, because a containment's keys are spread over several groups.
std::optional<DesktopPicture> plasmaPicture(const QString &appletsrc)
{
    struct Containment {
        QString plugin, wallpaperPlugin = QStringLiteral("org.kde.image");
        // A containment that names no screen sorts behind those that do.
        int screen = INT_MAX;
        QString image, colour;
        int fillMode = 2;
    };
    QMap<QString, Containment> containments;
    QString id;   // containment of the current group
    enum { Other, Head, ImageGeneral } group = Other;
    static const QString prefix = QStringLiteral("[Containments][");
    for (QString line : appletsrc.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Reset at each header, so the keys of groups not handled here, such as
            // "[Containments][12][General]", are skipped instead of being added to the group
            // before.
            group = Other;
            if (!line.startsWith(prefix))
                continue;
            const qsizetype close = line.indexOf(u']', prefix.size());
            if (close < 0)
                continue;
            // "[Containments][12][Wallpaper][org.kde.image][General]" gives the id "12" and the
            // rest "[Wallpaper][org.kde.image][General]"; an empty rest means the containment's
            // own group.
            id = line.mid(prefix.size(), close - prefix.size());
            const QString rest = line.mid(close + 1);
            if (rest.isEmpty())
                group = Head;
            else if (rest == QLatin1String("[Wallpaper][org.kde.image][General]"))
                group = ImageGeneral;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (group == Other || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Creates the entry at its first key, so a containment's groups may come in any order.
        Containment &c = containments[id];
        if (group == Head) {
            if (key == QLatin1String("plugin")) c.plugin = value;
            else if (key == QLatin1String("wallpaperplugin")) c.wallpaperPlugin = value;
            else if (key == QLatin1String("lastScreen")) c.screen = value.toInt();
        } else {
            if (key == QLatin1String("Image")) c.image = value;
            else if (key == QLatin1String("FillMode")) c.fillMode = value.toInt();
            else if (key == QLatin1String("Color")) c.colour = value;
        }
    }
    const Containment *best = nullptr;
    for (const Containment &c : std::as_const(containments)) {
        // Panels are containments too but paint no background, and an image stored for another
        // wallpaper plugin is not the one on show.
        if (c.image.isEmpty() || c.wallpaperPlugin != QLatin1String("org.kde.image")
            || c.plugin.contains(QLatin1String("panel")))
            continue;
        // The strict comparison keeps the first on a tie, in the map's order of ids as strings,
        // where "10" comes before "9".
        if (!best || c.screen < best->screen)
            best = &c;
    }
    if (!best)
        return std::nullopt;
    DesktopPicture picture;
    picture.file = localFile(best->image);
    picture.placement = placementFromPlasma(best->fillMode);
    // Plasma writes colours as decimal parts, so "61,174,233" becomes a QColor of these three; a
    // fourth part is ignored. Other forms go through gnomeColour.
    const QStringList rgb = best->colour.split(u',');
    if (rgb.size() >= 3)
        picture.colour = QColor(rgb[0].trimmed().toInt(), rgb[1].trimmed().toInt(), rgb[2].trimmed().toInt());
    else if (!best->colour.isEmpty())
        picture.colour = gnomeColour(best->colour);
    // Without a local file there is no result, even when a colour was read.
    if (picture.file.isEmpty())
        return std::nullopt;
    return picture;
}

// A file is returned as it is. A folder is taken as a Plasma wallpaper package, whose images are
// named after their size, and the one closest to the screen is chosen. An empty result means there
// is nothing to load.
QString resolvePictureFile(const QString &path, const QSize &screen)
{
    const QFileInfo info(path);
    if (info.isFile())
        return path;
    if (!info.isDir())
        return {};
    const QDir images(QDir(path).filePath(QStringLiteral("contents/images")));
    QString best;
    qint64 bestDistance = -1;
    for (const QFileInfo &f : images.entryInfoList(QDir::Files, QDir::Name)) {
        const QStringList wh = f.completeBaseName().split(u'x');
        const qint64 w = wh.size() == 2 ? wh[0].toLongLong() : 0;
        const qint64 h = wh.size() == 2 ? wh[1].toLongLong() : 0;
        // For a 2560x1440 screen, 1920x1080 is 640 + 360 = 1000 away and 3840x2160 is 1280 + 720 =
        // 2000, so the smaller one wins. A name without a size gets a huge distance and is used
        // only when no sized one exists; the first by name wins a tie.
        const qint64 distance = (w && h) ? qAbs(w - screen.width()) + qAbs(h - screen.height())
                                         : LLONG_MAX / 2;
        if (bestDistance < 0 || distance < bestDistance) {
            best = f.filePath();
            bestDistance = distance;
        }
    }
    return best;
}

// Finds the first picture of a GNOME slideshow, where a file element holds either the path itself
// or size elements with one path each. A parse error ends the loop too, and then the result is
// empty.
QString slideshowFirstFile(const QByteArray &xml)
{
    QXmlStreamReader reader(xml);
    bool inFile = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("file")) {
                inFile = true;
            } else if (inFile && reader.name() == QLatin1String("size")) {
                return reader.readElementText().trimmed();
            }
        } else if (inFile && reader.isCharacters() && !reader.isWhitespace()) {
            return reader.text().toString().trimmed();
        } else if (reader.isEndElement() && reader.name() == QLatin1String("file")) {
            inFile = false;
        }
    }
    return {};
}

namespace {

// Draws in virtual screen coordinates and relies on the caller's clip to cut what sticks out of
// target. The picture must not be null: with a size of 0 the tiling loops would not advance.
void layOn(QPainter &p, const QImage &picture, Placement placement, const QRect &target)
{
    const QSize size = picture.size();
    switch (placement) {
    case Placement::None:
        return;
    case Placement::Tiled: // from the monitor's top left, as the desktops do
        for (int y = target.top(); y <= target.bottom(); y += size.height()) {
            for (int x = target.left(); x <= target.right(); x += size.width())
                p.drawImage(x, y, picture);
        }
        return;
    case Placement::Centered:
        // A picture larger than the target gets a negative offset and is cropped evenly: 3000
        // pixels on 1920 start at -540.
        p.drawImage(target.x() + (target.width() - size.width()) / 2,
                    target.y() + (target.height() - size.height()) / 2, picture);
        return;
    case Placement::Stretched:
        p.drawImage(target, picture);
        return;
    case Placement::Scaled:
    case Placement::Zoom:
    case Placement::Spanned: {
        // Scaled fits inside the target, the other two cover it. A 1000x1000 picture on 1920x1080
        // becomes 1080x1080 with 420 pixels of colour at each side, or 1920x1920 with 420 cut off
        // at top and bottom.
        const QSize scaled = size.scaled(target.size(), placement == Placement::Scaled
                                                            ? Qt::KeepAspectRatio
                                                            : Qt::KeepAspectRatioByExpanding);
        const QRect where(target.x() + (target.width() - scaled.width()) / 2,
                          target.y() + (target.height() - scaled.height()) / 2,
                          scaled.width(), scaled.height());
        p.drawImage(where, picture);
        return;
    }
    }
}

} // namespace

// The result is as large as virtualScreen, and its pixel (0, 0) stands for
// virtualScreen.topLeft(), an offset the caller must keep. Without a picture it is the plain
// colour.
QImage renderDesktop(const QImage &picture, Placement placement, const QColor &colour,
                     const QRect &virtualScreen, const QList<QRect> &monitors)
{
    QImage out(virtualScreen.size(), QImage::Format_RGB32);
    out.fill(colour.isValid() ? colour : neutralDesktopColour());
    if (picture.isNull() || placement == Placement::None || out.isNull())
        return out;
    QPainter p(&out);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Lets the rest draw in screen coordinates. A monitor left of the primary one can make the
    // virtual screen start at x = -1920; the shift of +1920 brings that to column 0.
    p.translate(-virtualScreen.topLeft());
    if (placement == Placement::Spanned || monitors.isEmpty()) {
        p.setClipRect(virtualScreen);
        layOn(p, picture, placement, virtualScreen);
        return out;
    }
    for (const QRect &monitor : monitors) {
        // A zoomed or tiled picture reaches past its monitor and would paint over the neighbour
        // without this clip.
        p.setClipRect(monitor);
        layOn(p, picture, placement, monitor);
    }
    return out;
}

} // namespace desktop

namespace {

using namespace desktop;

enum class Desktop { None, Gnome, Plasma };

Desktop currentDesktop()
{
    // The one way a program learns which desktop paints the background.
    const QString names = QString::fromLocal8Bit(qgetenv("XDG_CURRENT_DESKTOP"));
    // The variable is a list, such as "ubuntu:GNOME"; the first name known here decides. The
    // contains() test also takes variants such as "GNOME-Classic".
    for (const QString &name : names.split(u':', Qt::SkipEmptyParts)) {
        if (name == QLatin1String("KDE"))
            return Desktop::Plasma;
        if (name.contains(QLatin1String("GNOME")) || name == QLatin1String("Unity")
            || name == QLatin1String("Budgie"))
            return Desktop::Gnome;
    }
    return Desktop::None;
}

QString gsettings()
{
    return QStandardPaths::findExecutable(QStringLiteral("gsettings"));
}

// Blocks the caller for up to 3 seconds, plus half a second after a kill. A missing program, a
// failed start and a timeout all give an empty string, which readDesktopPicture takes as no
// setting for the listing and as not dark for the colour scheme.
QString runGsettings(const QStringList &args)
{
    const QString program = gsettings();
    if (program.isEmpty())
        return {};
    QProcess process;
    process.start(program, args, QIODevice::ReadOnly);
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(500);
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString plasmaSettingsFile()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"));
}

std::optional<DesktopPicture> readDesktopPicture(Desktop desktop)
{
    if (desktop == Desktop::Gnome) {
        const QString listing = runGsettings({QStringLiteral("list-recursively"),
                                              QStringLiteral("org.gnome.desktop.background")});
        if (listing.isEmpty())
            return std::nullopt;
        const QString scheme = runGsettings({QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                                             QStringLiteral("color-scheme")});
        // The printed value comes with its quotes, hence contains() and not a comparison.
        return gnomePicture(listing, scheme.contains(QLatin1String("prefer-dark")));
    }
    if (desktop == Desktop::Plasma) {
        QFile file(plasmaSettingsFile());
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return plasmaPicture(QString::fromUtf8(file.readAll()));
    }
    return std::nullopt;
}

// Shared by the provider's render() and desktopBackgroundColour(), so either one's reading of the
// settings serves the other. colourRead() tells "not asked yet" from "asked, no colour".
std::optional<QColor> &cachedColour()
{
    static std::optional<QColor> colour;
    return colour;
}
bool &colourRead()
{
    static bool read = false;
    return read;
}

void rememberColour(const std::optional<DesktopPicture> &picture)
{
    cachedColour() = picture && picture->colour.isValid() ? std::optional<QColor>(picture->colour)
                                                          : std::nullopt;
    // Set even when no colour was found, so a desktop without one is not asked again at each call.
    colourRead() = true;
}

QImage loadPicture(const QString &file, const QSize &screen)
{
    QString path = resolvePictureFile(file, screen);
    // A slideshow is an XML file that names pictures; its first one stands for the whole show.
    if (path.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)) {
        QFile xml(path);
        path = xml.open(QIODevice::ReadOnly) ? slideshowFirstFile(xml.readAll()) : QString();
    }
    QImage image;
    if (!path.isEmpty())
        image.load(path);
    // A picture that could not be loaded stays null here, and render() tests for that.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Monitors and their union in device pixels: Qt keeps a screen's native top
// left and scales only its size.
QList<QRect> deviceMonitors()
{
    QList<QRect> rects;
    for (QScreen *s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        // A screen of 1280x720 at ratio 1.5 becomes 1920x1080, its top left unchanged.
        rects.append(QRect(g.topLeft(), (QSizeF(g.size()) * s->devicePixelRatio()).toSize()));
    }
    return rects;
}

// Paints the whole desktop background once, keeps it in m_screen and cuts each requested area out
// of it. A change only marks the picture stale; the settings are read again at the next fetch.
class DesktopSettingProvider : public WallpaperProvider {
public:
    DesktopSettingProvider()
    {
        // On Wayland the window's place on the screen is unknown, so the
        // picture could never line up.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            m_desktop = currentDesktop();
    }

    ~DesktopSettingProvider() override
    {
        // The monitors don't end by themselves, so they are killed here, each with a bounded wait,
        // before m_context deletes the QProcess objects it owns.
        for (QProcess *p : m_monitors) {
            p->kill();
            p->waitForFinished(500);
        }
    }

    QString name() const override { return m_desktop == Desktop::Plasma ? QStringLiteral("kde") : QStringLiteral("gnome"); }

    void watch(std::function<void()> changed) override
    {
        m_changed = std::move(changed);
        // Marks the picture stale before reporting, so a listener that fetches at once already
        // gets the new one.
        auto stale = [this] {
            m_dirty = true;
            if (m_changed)
                m_changed();
        };
        if (m_desktop == Desktop::Gnome && !gsettings().isEmpty()) {
            // `gsettings monitor` prints a line at each change of the keys.
            const QList<QStringList> watched = {
                {QStringLiteral("monitor"), QStringLiteral("org.gnome.desktop.background")},
                {QStringLiteral("monitor"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme")},
            };
            for (const QStringList &args : watched) {
                auto *process = new QProcess(&m_context);
                QObject::connect(process, &QProcess::readyReadStandardOutput, &m_context, [process, stale] {
                    // The text is read only to empty the buffer; which key changed does not
                    // matter, since render() reads them all again.
                    process->readAllStandardOutput();
                    stale();
                });
#ifdef Q_OS_LINUX
                // A monitor runs for ever: it must not outlive a killed program.
                process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
#endif
                // Started last, because the output handler and the child modifier must be in place
                // before the process runs.
                process->start(gsettings(), args, QIODevice::ReadOnly);
                m_monitors.append(process);
            }
        } else if (m_desktop == Desktop::Plasma) {
            // Plasma replaces the file on save, which drops a watch on the
            // file itself: watch the folder too and re-add the file.
            auto *watcher = new QFileSystemWatcher(&m_context);
            const QString file = plasmaSettingsFile();
            watcher->addPath(QFileInfo(file).absolutePath());
            watcher->addPath(file);
            auto onChange = [watcher, file, stale] {
                // In the middle of a replacement the file may not exist yet; the folder's signal
                // for its arrival then brings another chance to add it.
                if (!watcher->files().contains(file) && QFileInfo::exists(file))
                    watcher->addPath(file);
                stale();
            };
            QObject::connect(watcher, &QFileSystemWatcher::fileChanged, &m_context, onChange);
            QObject::connect(watcher, &QFileSystemWatcher::directoryChanged, &m_context, onChange);
        }
        // The kept picture spans all monitors, so one more or one fewer makes it stale as well.
        if (m_desktop != Desktop::None && qGuiApp) {
            auto screensChanged = [stale] { stale(); };
            QObject::connect(qGuiApp, &QGuiApplication::screenAdded, &m_context, screensChanged);
            QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, &m_context, screensChanged);
        }
    }

    // area is in the same coordinates as the monitors in render(). Returning false passes the
    // request on to the next provider of the chain.
    bool fetch(const QRect &area, Backdrop &out) override
    {
        if (m_desktop == Desktop::None || area.isEmpty())
            return false;
        if (m_dirty)
            render();
        if (m_screen.isNull())
            return false;
        QImage picture(area.size(), QImage::Format_RGB32);
        // Whatever part of area lies outside the virtual screen keeps this colour.
        picture.fill(m_colour);
        QPainter p(&picture);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        // With the origin at (0, 0) and an area at (100, 50), the screen picture is drawn at
        // (-100, -50), which puts the wanted part at the top left.
        p.drawImage(m_origin - area.topLeft(), m_screen);
        p.end();
        out.kind = Backdrop::Kind::Picture;
        out.picture = picture;
        out.colour = m_colour;
        return true;
    }

private:
    void render()
    {
        // Both are reset before anything can fail: every early return below leaves m_screen null,
        // so fetch() fails quickly and the settings are not read again until the next change.
        m_dirty = false;
        m_screen = QImage();
        const std::optional<DesktopPicture> setting = readDesktopPicture(m_desktop);
        rememberColour(setting);
        if (!setting)
            return;
        const QList<QRect> monitors = deviceMonitors();
        QRect all;
        for (const QRect &m : monitors)
            all |= m;
        if (all.isEmpty())
            return;
        m_colour = setting->colour.isValid() ? setting->colour : neutralDesktopColour();
        // One file serves all monitors; the first one's size picks the image from a package.
        const QImage picture = loadPicture(setting->file, monitors.first().size());
        // With a known colour, or with pictures switched off, the plain colour is still a true
        // background, so a missing picture ends the attempt only when neither holds.
        if (picture.isNull() && setting->placement != Placement::None && !setting->colour.isValid())
            return; // nothing the desktop would show that we know of
        m_screen = renderDesktop(picture, setting->placement, m_colour, all, monitors);
        // Kept with m_screen, since fetch() needs it to line the picture up.
        m_origin = all.topLeft();
    }

    Desktop m_desktop = Desktop::None;
    QObject m_context; // receiver of the watchers' signals, gone with the provider
    QList<QProcess *> m_monitors;
    std::function<void()> m_changed;
    bool m_dirty = true;
    QImage m_screen;    // the whole virtual screen as the desktop paints it
    QPoint m_origin;
    QColor m_colour = neutralDesktopColour();
};

} // namespace

// The first call may run gsettings and wait for it; later ones return the kept colour, which
// render() refreshes whenever it reads the settings.
std::optional<QColor> desktopBackgroundColour()
{
    if (!colourRead()) {
        const Desktop desktop = currentDesktop();
        rememberColour(desktop == Desktop::None ? std::nullopt : readDesktopPicture(desktop));
    }
    return cachedColour();
}

std::unique_ptr<WallpaperProvider> makeDesktopSettingProvider()
{
    return std::make_unique<DesktopSettingProvider>();
}

} // namespace ondrel::platform
