// SPDX-License-Identifier: MIT
#include "calendars/cache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <sys/stat.h>

namespace ondrel::calendars {

namespace {

// Read and write for the owner alone, 0600. writeFile sets it on the temporary file and again on
// the finished one.
constexpr QFileDevice::Permissions kFileMode = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool ensureDirectory()
{
    // mkpath also makes missing parent folders and succeeds when the folder is already there, so
    // each save can run this. The chmod narrows a folder that existed before with a wider mode.
    const QString dir = CacheDirectory();
    if (!QDir().mkpath(dir))
        return false;
    // Whatever made it, the events in it are the user's own business.
    return ::chmod(QFile::encodeName(dir).constData(), 0700) == 0;
}

// Replaces path in one step: the bytes go to QSaveFile's temporary file, and commit renames that
// over the old one. A return before commit drops the temporary file and leaves the old content in
// place.
bool writeFile(const QString &path, const QByteArray &data)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set before the first byte is written, so the events don't sit in a temporary file with a
    // wider mode.
    f.setPermissions(kFileMode);
    if (f.write(data) != data.size())
        return false;
    if (!f.commit())
        return false;
    return QFile::setPermissions(path, kFileMode);
}

// Gives nullopt for a file that can't be opened and for one larger than max, checked before its
// content is read into memory. An empty file gives an empty array instead.
std::optional<QByteArray> readFile(const QString &path, qint64 max)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() > max)
        return std::nullopt;
    return f.readAll();
}

QString b(const QByteArray &a)
{
    return QString::fromUtf8(a);
}

QString stemOf(const SourceConfig &s)
{
    return CacheDirectory() + QLatin1Char('/') + CacheKey(s);
}

// 200 shifted left by 20 is 209,715,200 bytes. A larger state reads as if there were none.
constexpr qint64 kMaxStateBytes = 200LL << 20; // an account's state holds its calendars' objects

// Broken JSON, or JSON whose root isn't an object, comes out as an empty object, so callers see a
// damaged state and a missing one alike.
std::optional<QJsonObject> readState(const QString &stem)
{
    const auto meta = readFile(stem + QStringLiteral(".json"), kMaxStateBytes);
    if (!meta)
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(*meta).object();
    if (o.isEmpty())
        return std::nullopt;
    return o;
}

// Removing the key matters to SaveCacheState, which starts from the old state: an earlier error
// would otherwise outlive the fetch that worked.
void putError(QJsonObject &o, const QString &error)
{
    if (error.isEmpty())
        o.remove(QLatin1String("error"));
    else
        o.insert(QLatin1String("error"), error);
}

} // namespace

// XDG_CACHE_HOME=/tmp/c gives /tmp/c/ondrel; an unset value or a relative one such as "c" gives
// ~/.cache/ondrel.
QString CacheDirectory()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // The XDG rule: a relative path is to be ignored.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/ondrel");
}

QString CacheKey(const SourceConfig &s)
{
    // The line breaks keep the fields apart, so "ab" + "c" and "a" + "bc" hash differently. The 24
    // hex digits kept are 12 bytes of the digest. A source whose address or user changes gets a
    // new stem, so RemoveCache needs the old configuration to find the old files.
    const QByteArray id = QByteArray::fromStdString(s.kind + "\n" + s.url + "\n" + s.user);
    return QString::fromLatin1(QCryptographicHash::hash(id, QCryptographicHash::Sha256).toHex().left(24));
}

QByteArray TextDigest(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

namespace {

// Lets /cal/work and /cal/work/ compare as equal in FeedText.
QString withSlash(QString path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

bool isEntryEvent(const QByteArray &data)
{
    // The four digits must be followed by a line end: "UID:ondrel-0214" on its own line matches,
    // "UID:ondrel-02145" doesn't. The pattern isn't in multiline mode, so lines after the first
    // are reached through the \n alternative.
    static const QRegularExpression uid(QStringLiteral("(^|\\n)UID:ondrel-[0-9]{4}\\r?\\n"));
    return uid.match(QString::fromUtf8(data)).hasMatch();
}

} // namespace

QByteArray FeedText(const CachedCalendar &c, const std::string &entriesCalendar)
{
    // Host, port and path decide whether this is the entries' calendar; scheme and user name play
    // no part.
    const QUrl entries(QString::fromStdString(entriesCalendar));
    const bool skipEntries = !entriesCalendar.empty() && entries.host() == c.url.host()
                             && entries.port() == c.url.port() && withSlash(entries.path()) == withSlash(c.url.path());
    QByteArray text;
    for (const DavObject &o : c.objects) {
        if (skipEntries && isEntryEvent(o.data))
            continue;
        text += o.data;
        // Without this an object ending in "END:VCALENDAR" would run into the next one's
        // "BEGIN:VCALENDAR" on the same line.
        if (!o.data.endsWith('\n'))
            text += "\r\n";
    }
    return text;
}

std::optional<CachedSource> LoadCache(const SourceConfig &s)
{
    const QString stem = stemOf(s);
    const auto state = readState(stem);
    if (!state)
        return std::nullopt;
    // Keys absent from the state read as empty strings, 0 or an invalid date, so a state holding
    // only some of them still loads.
    const QJsonObject &o = *state;
    CachedSource c;
    c.lastUpdate = QDateTime::fromString(o.value(QLatin1String("updated")).toString(), Qt::ISODate);
    c.lastError = o.value(QLatin1String("error")).toString();
    c.skipped = o.value(QLatin1String("skipped")).toInt();
    c.etag = o.value(QLatin1String("etag")).toString().toUtf8();
    c.lastModified = o.value(QLatin1String("lastModified")).toString().toUtf8();
    c.home = QUrl(o.value(QLatin1String("home")).toString());
    if (!s.caldav()) {
        const auto text = readFile(stem + QStringLiteral(".ics"), 200LL << 20);
        if (!text)
            return std::nullopt;
        c.text = *text;
        // The digest isn't stored in the state; it is worked out from the text on each load.
        c.digest = TextDigest(c.text);
        return c;
    }
    for (const QJsonValue &v : o.value(QLatin1String("calendars")).toArray()) {
        const QJsonObject co = v.toObject();
        CachedCalendar cal;
        cal.url = QUrl(co.value(QLatin1String("url")).toString());
        cal.name = co.value(QLatin1String("name")).toString();
        const QColor color = QColor::fromString(co.value(QLatin1String("color")).toString());
        if (color.isValid())
            cal.color = color;
        cal.ctag = co.value(QLatin1String("ctag")).toString().toUtf8();
        cal.syncToken = co.value(QLatin1String("syncToken")).toString().toUtf8();
        for (const QJsonValue &ov : co.value(QLatin1String("objects")).toArray()) {
            const QJsonObject oo = ov.toObject();
            DavObject obj;
            obj.url = QUrl(oo.value(QLatin1String("url")).toString());
            obj.etag = oo.value(QLatin1String("etag")).toString().toUtf8();
            obj.data = oo.value(QLatin1String("data")).toString().toUtf8();
            cal.objects << obj;
        }
        c.calendars << cal;
    }
    return c;
}

bool SaveCache(const SourceConfig &s, const CachedSource &c)
{
    if (!ensureDirectory())
        return false;
    // An account's object texts are written as they stand in c, so any emptied by DropObjectTexts
    // have to be put back with FillObjectTexts before saving, or the file loses them too.
    const QString stem = stemOf(s);
    QJsonObject o;
    // UTC and whole seconds. An invalid date becomes an empty string, which LoadCache turns back
    // into an invalid date.
    o.insert(QLatin1String("updated"), c.lastUpdate.toUTC().toString(Qt::ISODate));
    putError(o, c.lastError);
    o.insert(QLatin1String("skipped"), c.skipped);
    o.insert(QLatin1String("url"), QString::fromStdString(s.url));
    if (!s.caldav()) {
        o.insert(QLatin1String("etag"), b(c.etag));
        o.insert(QLatin1String("lastModified"), b(c.lastModified));
        // The text first: a state naming a text that isn't there would read as no copy.
        if (!writeFile(stem + QStringLiteral(".ics"), c.text))
            return false;
    } else {
        o.insert(QLatin1String("home"), c.home.toString());
        QJsonArray cals;
        for (const CachedCalendar &cal : c.calendars) {
            QJsonObject co;
            co.insert(QLatin1String("url"), cal.url.toString());
            co.insert(QLatin1String("name"), cal.name);
            if (cal.color)
                co.insert(QLatin1String("color"), cal.color->name());
            co.insert(QLatin1String("ctag"), b(cal.ctag));
            co.insert(QLatin1String("syncToken"), b(cal.syncToken));
            QJsonArray objects;
            for (const DavObject &obj : cal.objects)
                objects.append(QJsonObject{{QLatin1String("url"), obj.url.toString()},
                                           {QLatin1String("etag"), b(obj.etag)},
                                           {QLatin1String("data"), b(obj.data)}});
            co.insert(QLatin1String("objects"), objects);
            cals.append(co);
        }
        o.insert(QLatin1String("calendars"), cals);
    }
    return writeFile(stem + QStringLiteral(".json"), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<CacheState> LoadCacheState(const SourceConfig &s)
{
    // Reads the state alone, so a feed whose .ics file is gone still reports its last update and
    // error.
    const auto o = readState(stemOf(s));
    if (!o)
        return std::nullopt;
    CacheState state;
    state.lastUpdate = QDateTime::fromString(o->value(QLatin1String("updated")).toString(), Qt::ISODate);
    state.lastError = o->value(QLatin1String("error")).toString();
    state.skipped = o->value(QLatin1String("skipped")).toInt();
    return state;
}

bool SaveCacheState(const SourceConfig &s, const QDateTime &lastUpdate, const QString &lastError)
{
    if (!ensureDirectory())
        return false;
    // The old state is read, changed and written back whole, which is how etags, calendars and
    // objects survive. Another write between the read and the write would be lost.
    const QString stem = stemOf(s);
    // A source that never worked has a state of these two alone.
    QJsonObject o = readState(stem).value_or(QJsonObject{{QLatin1String("url"), QString::fromStdString(s.url)}});
    // An invalid date leaves the time of the last good fetch as it was.
    if (lastUpdate.isValid())
        o.insert(QLatin1String("updated"), lastUpdate.toUTC().toString(Qt::ISODate));
    putError(o, lastError);
    return writeFile(stem + QStringLiteral(".json"), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Call it once the texts are in the cache file, since FillObjectTexts has no other place to take
// them from.
void DropObjectTexts(CachedSource &cached)
{
    for (CachedCalendar &cal : cached.calendars)
        for (DavObject &o : cal.objects)
            o.data = QByteArray();
}

void FillObjectTexts(const SourceConfig &s, CachedSource &cached)
{
    // A look through memory first spares reading and parsing the whole cache file when no text is
    // missing.
    bool missing = false;
    for (const CachedCalendar &cal : cached.calendars)
        for (const DavObject &o : cal.objects)
            missing = missing || o.data.isEmpty();
    if (!missing)
        return;
    const auto old = LoadCache(s);
    if (!old)
        return;
    // The pointers lead into old, which has to stay alive and unchanged while the map is in use.
    QHash<QString, const DavObject *> byUrl;
    for (const CachedCalendar &cal : old->calendars)
        for (const DavObject &o : cal.objects)
            byUrl.insert(o.url.toString(), &o);
    // The etag must match as well: an object now at etag "b" whose file copy has "a" stays empty
    // instead of getting outdated text.
    for (CachedCalendar &cal : cached.calendars)
        for (DavObject &o : cal.objects)
            if (o.data.isEmpty())
                if (const DavObject *kept = byUrl.value(o.url.toString()); kept && kept->etag == o.etag)
                    o.data = kept->data;
}

void RemoveCache(const SourceConfig &s)
{
    // The state goes first: without it LoadCache finds no copy, even if the text file stays
    // behind. A file that isn't there is no error.
    const QString stem = stemOf(s);
    QFile::remove(stem + QStringLiteral(".json"));
    QFile::remove(stem + QStringLiteral(".ics"));
}

} // namespace ondrel::calendars
