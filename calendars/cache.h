// SPDX-License-Identifier: MIT
#pragma once
// The last good copy of each source, in $XDG_CACHE_HOME/ondrel/ (else
// ~/.cache/ondrel/): a folder only the user may enter (0700), files only the
// user may read (0600), each written whole to a temporary file and renamed
// over the old one, so a crash leaves the old copy or the new one. These
// calls do file I/O: call them off the GUI thread.

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

#include "calendars/caldavclient.h"
#include "calendars/sources.h"

namespace ondrel::calendars {

struct CachedCalendar {
    QUrl url;
    QString name;
    std::optional<QColor> color;
    QByteArray ctag, syncToken;
    QList<DavObject> objects;
};

// An account's object texts are let go in memory once read (their data
// left empty, url and etag kept): the cache file has them, and
// FillObjectTexts takes them from there when the feed is read again.
struct CachedSource {
    QDateTime lastUpdate;          // of the last fetch that worked
    QString lastError;             // in words, of a fetch that failed since; empty: none
    int skipped = 0;
    // a feed; once read, only the text's digest is kept in memory
    QByteArray text, etag, lastModified;
    QByteArray digest;
    // an account
    QUrl home;
    QList<CachedCalendar> calendars;
};

QString CacheDirectory();
// The file name stem of a source: its kind, address and user, hashed.
QString CacheKey(const SourceConfig &source);
// nullopt when there is no readable copy.
std::optional<CachedSource> LoadCache(const SourceConfig &source);
// false when the copy could not be written (the old one then stays).
bool SaveCache(const SourceConfig &source, const CachedSource &cached);

// What is known of a source's updates, also when it has no copy (it never
// worked, or the copy is unreadable).
struct CacheState {
    QDateTime lastUpdate;          // invalid: never
    QString lastError;
    int skipped = 0;
};
// nullopt when nothing was ever kept of the source.
std::optional<CacheState> LoadCacheState(const SourceConfig &source);
// Keeps lastUpdate (when valid) and lastError (empty: none) in the source's
// state, its copy left as it is. false when it could not be written.
bool SaveCacheState(const SourceConfig &source, const QDateTime &lastUpdate, const QString &lastError);
void RemoveCache(const SourceConfig &source);

// Empties the data of every object of cached's calendars.
void DropObjectTexts(CachedSource &cached);
// Gives each object of cached without data the data of the cache file's
// object with the same url and etag (left empty when there is none). Call it
// in the order of the cache's writes, so that the file is the one last written.
void FillObjectTexts(const SourceConfig &source, CachedSource &cached);

// The text a source's feed is read from: the feed itself, or an account's
// calendar objects one after another.
// entriesCalendar: the calendar the profile's entries are synced with;
// when it is this one, the entries' own events (UID ondrel-MMDD) are left
// out, since the page shows them as entries already.
QByteArray FeedText(const CachedCalendar &calendar, const std::string &entriesCalendar = {});

// What tells two texts of a feed apart without keeping the old one.
QByteArray TextDigest(const QByteArray &text);

} // namespace ondrel::calendars
