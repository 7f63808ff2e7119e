// SPDX-License-Identifier: MIT
#include "seethrough/desktopsettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QUrl>
#include <QXmlStreamReader>

#include <climits>

namespace ondrel::platform::desktop {

// Turns the text of a desktop's settings into a DesktopBackground and narrows the path in it down
// to one picture file. The family found from the desktop's names decides the schema and the
// renderer. gsettingsBackground then reads a listing of keys, or plasmaBackground a grouped
// configuration text, and both give nullopt when there is no background to use. Small converters
// map single words and fall back to a default for unknown ones. resolvePictureFile and
// slideshowFirstFile choose among several sizes by the screen's. No state is kept between calls.
Family familyFromCurrentDesktop(const QString &names)
{
    static const struct { const char *name; Family family; } known[] = {
        {"GNOME", Family::Gnome},       {"GNOME-Classic", Family::Gnome},
        {"GNOME-Flashback", Family::GnomeFlashback},
        {"Budgie", Family::Budgie},     {"Unity", Family::Unity},
        {"X-Cinnamon", Family::Cinnamon}, {"Cinnamon", Family::Cinnamon},
        {"MATE", Family::Mate},         {"KDE", Family::Plasma},
    };
    // The list's own order decides, not the table's: "Budgie:GNOME" gives Budgie, while "X:GNOME"
    // skips the unknown name and gives Gnome. Case must match.
    for (const QString &name : names.split(u':', Qt::SkipEmptyParts)) {
        for (const auto &k : known) {
            if (name.trimmed() == QLatin1String(k.name))
                return k.family;
        }
    }
    return Family::None;
}

Renderer rendererOf(Family family)
{
    switch (family) {
    case Family::Gnome:
    case Family::Budgie:
        return Renderer::Mutter;
    case Family::Plasma:
        return Renderer::Plasma;
    case Family::Mate:
        return Renderer::Mate;
    case Family::Cinnamon:
        return Renderer::Cinnamon;
    // Unity and GNOME Flashback come here, and so does Family::None.
    default:
        return Renderer::GnomeDesktop;
    }
}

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
    // Also the answer for an empty string, which is what gsettingsBackground passes when the key
    // is missing.
    return Placement::Zoom;
}

Shading shadingFromGnome(const QString &type)
{
    if (type == QLatin1String("horizontal") || type == QLatin1String("horizontal-gradient"))
        return Shading::Horizontal;
    if (type == QLatin1String("vertical") || type == QLatin1String("vertical-gradient"))
        return Shading::Vertical;
    return Shading::Solid;
}

FillMode fillModeFromPlasma(int fillMode)
{
    // The range check has to come before the cast, which would otherwise make a FillMode that the
    // switch in the renderer does not handle. Both -1 and 7 give PreserveAspectCrop.
    return fillMode >= 0 && fillMode <= 6 ? FillMode(fillMode) : FillMode::PreserveAspectCrop;
}

// Gives an invalid QColor for text that names no colour; callers test isValid() and put in their
// own default.
QColor gnomeColour(const QString &text)
{
    const QColor c = QColor::fromString(text.trimmed());
    return c.isValid() ? c : QColor();
}

QString backgroundSchema(Family family)
{
    switch (family) {
    case Family::Gnome:
    case Family::Budgie:
    case Family::GnomeFlashback:
    case Family::Unity:
        return QStringLiteral("org.gnome.desktop.background");
    case Family::Cinnamon:
        return QStringLiteral("org.cinnamon.desktop.background");
    case Family::Mate:
        return QStringLiteral("org.mate.background");
    // Plasma and None have no schema here, and the empty name makes gsettingsBackground return
    // nullopt.
    default:
        return {};
    }
}

bool followsColourScheme(Family family)
{
    return family == Family::Gnome; // gnome-shell 42 and later
}

namespace {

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

// Reads lines of the form "schema key value" and skips those of other schemas. When a key occurs
// twice, the later line wins. dark chooses the dark picture if one is set.
std::optional<DesktopBackground> gsettingsBackground(Family family, const QString &listing, bool dark)
{
    const QString schema = backgroundSchema(family);
    if (schema.isEmpty())
        return std::nullopt;
    QMap<QString, QString> keys;
    for (const QString &line : listing.split(u'\n')) {
        const QStringList parts = line.split(u' ');
        if (parts.size() < 3 || parts[0] != schema)
            continue;
        // A value may itself contain spaces, which the split above broke up, so everything after
        // the key is joined again.
        const QString value = parts.mid(2).join(u' ').trimmed();
        // Where gvariantString yields nothing, the raw text is kept, as suits a bare word such as
        // false.
        keys[parts[1]] = gvariantString(value).value_or(value);
    }
    if (keys.isEmpty())
        return std::nullopt;
    if (keys.value(QStringLiteral("draw-background")) == QLatin1String("false"))
        return std::nullopt; // MATE: something else draws it, or nothing does

    DesktopBackground bg;
    bg.renderer = rendererOf(family);
    if (family == Family::Mate) {
        bg.file = localFile(keys.value(QStringLiteral("picture-filename")));
    } else {
        const QString darkUri = keys.value(QStringLiteral("picture-uri-dark"));
        // An absent or empty dark picture falls back to the light one.
        bg.file = localFile(dark && !darkUri.isEmpty() ? darkUri : keys.value(QStringLiteral("picture-uri")));
    }
    bg.placement = placementFromGnome(keys.value(QStringLiteral("picture-options")));
    bg.shading = shadingFromGnome(keys.value(QStringLiteral("color-shading-type")));
    const QColor primary = gnomeColour(keys.value(QStringLiteral("primary-color")));
    const QColor secondary = gnomeColour(keys.value(QStringLiteral("secondary-color")));
    bg.primary = primary.isValid() ? primary : QColor(Qt::black);
    // Without a second colour a gradient runs from primary to primary and looks solid.
    bg.secondary = secondary.isValid() ? secondary : bg.primary;
    return bg;
}

// Text that cannot be read counts as no preference for dark.
bool prefersDark(const QString &printed)
{
    return gvariantString(printed).value_or(QString()) == QLatin1String("prefer-dark");
}

// Works in two steps: first it collects the settings of each containment by id, then it picks the
// one with the lowest screen number among those that show a picture and are not panels. It gives
// nullopt when none qualifies or the chosen image is not a local file.
std::optional<DesktopBackground> plasmaBackground(const QString &appletsrc)
{
    struct Containment {
        QString plugin, wallpaperPlugin = QStringLiteral("org.kde.image");
        // A containment that never names its screen ranks behind those that do.
        int screen = INT_MAX;
        QString image, colour, blur;
        int fillMode = 2;
    };
    QMap<QString, Containment> containments;
    QString id;   // containment of the current group
    enum { Other, Head, ImageGeneral } group = Other;
    static const QString prefix = QStringLiteral("[Containments][");
    for (QString line : appletsrc.split(u'\n')) {
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            // Reset at each header, so that keys in groups of no interest, such as an applet's
            // inside a containment, are skipped until the next known header.
            group = Other;
            if (!line.startsWith(prefix))
                continue;
            const qsizetype close = line.indexOf(u']', prefix.size());
            if (close < 0)
                continue;
            // For "[Containments][12][Wallpaper][org.kde.image][General]" the id is 12 and the
            // rest names the picture's group; with nothing after "[12]" it is the containment's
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
        // Covers a line without an equals sign (-1) as well as one with an empty key (0).
        if (group == Other || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // Creates the entry at its first key, so both groups of a containment fill the same entry,
        // whichever comes first.
        Containment &c = containments[id];
        if (group == Head) {
            if (key == QLatin1String("plugin")) c.plugin = value;
            else if (key == QLatin1String("wallpaperplugin")) c.wallpaperPlugin = value;
            else if (key == QLatin1String("lastScreen")) c.screen = value.toInt();
        } else {
            if (key == QLatin1String("Image")) c.image = value;
            else if (key == QLatin1String("FillMode")) c.fillMode = value.toInt();
            else if (key == QLatin1String("Color")) c.colour = value;
            else if (key == QLatin1String("Blur")) c.blur = value;
        }
    }
    const Containment *best = nullptr;
    for (const Containment &c : std::as_const(containments)) {
        if (c.image.isEmpty() || c.wallpaperPlugin != QLatin1String("org.kde.image")
            || c.plugin.contains(QLatin1String("panel")))
            continue;
        // The strict comparison keeps the first on a tie, in the map's order of ids as text, where
        // "10" precedes "9".
        if (!best || c.screen < best->screen)
            best = &c;
    }
    if (!best)
        return std::nullopt;
    DesktopBackground bg;
    bg.renderer = Renderer::Plasma;
    bg.file = localFile(best->image);
    if (bg.file.isEmpty())
        return std::nullopt;
    bg.fillMode = fillModeFromPlasma(best->fillMode);
    // Color is "r,g,b" (or "r,g,b,a") as KConfig writes a QColor, or a name.
    const QStringList rgb = best->colour.split(u',');
    QColor colour;
    // A fourth part, the alpha, is ignored. A number outside 0 to 255 makes the colour invalid,
    // and black is used below.
    if (rgb.size() >= 3)
        colour = QColor(rgb[0].trimmed().toInt(), rgb[1].trimmed().toInt(), rgb[2].trimmed().toInt());
    else if (!best->colour.isEmpty())
        colour = gnomeColour(best->colour);
    bg.primary = bg.secondary = colour.isValid() ? colour : QColor(Qt::black);
    bg.blur = best->blur == QLatin1String("true");
    return bg;
}

// Returns a plain file as it is. For a directory it looks in contents/images for the file whose
// name states the size nearest to screen. The result is empty when path does not exist or that
// folder holds no files.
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
        // The distance adds the differences of both axes: for a 2560x1440 screen, "1920x1080.png"
        // is 1000 away and "3840x2160.png" 2000, so the smaller is taken. A name without a size
        // gets a huge distance and wins only when no file has one.
        const qint64 distance = (w && h) ? qAbs(w - screen.width()) + qAbs(h - screen.height())
                                         : LLONG_MAX / 2;
        if (bestDistance < 0 || distance < bestDistance) {
            best = f.filePath();
            bestDistance = distance;
        }
    }
    return best;
}

// Looks at the first file element that has content, holding either a path as text or several size
// elements. Among sizes it prefers the smallest in area that covers the screen, else the largest.
QString slideshowFirstFile(const QByteArray &xml, const QSize &screen)
{
    QXmlStreamReader reader(xml);
    bool inFile = false;
    QString covering, largest;
    qint64 coveringArea = 0, largestArea = -1;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("file")) {
                inFile = true;
            } else if (inFile && reader.name() == QLatin1String("size")) {
                const qint64 w = reader.attributes().value(QLatin1String("width")).toLongLong();
                const qint64 h = reader.attributes().value(QLatin1String("height")).toLongLong();
                // Moves the reader on to the closing tag, so the attributes have to be read before
                // it.
                const QString path = reader.readElementText().trimmed();
                if (w >= screen.width() && h >= screen.height() && (covering.isEmpty() || w * h < coveringArea)) {
                    covering = path;
                    coveringArea = w * h;
                }
                // Starting from -1 lets even a size without usable attributes, whose area is 0, be
                // taken when there is nothing better.
                if (w * h > largestArea) {
                    largest = path;
                    largestArea = w * h;
                }
            }
        } else if (inFile && reader.isCharacters() && !reader.isWhitespace()) {
            return reader.text().toString().trimmed();
        } else if (reader.isEndElement() && reader.name() == QLatin1String("file")) {
            // The choice waits for the end of the element, when all its sizes have been seen. An
            // empty element is passed over and the search goes on.
            if (!covering.isEmpty() || !largest.isEmpty())
                return covering.isEmpty() ? largest : covering;
            inFile = false;
        }
    }
    // Also reached after a parse error, which ends the loop: sizes read from an element that was
    // never closed are dropped.
    return {};
}

} // namespace ondrel::platform::desktop
