// SPDX-License-Identifier: MIT
#pragma once
// One update of one source: a feed by a conditional GET (or a local file
// read off the GUI thread), an account by discovery, the list of its
// calendars and, per calendar, nothing when its getctag is unchanged, the
// changes since the last sync-token (RFC 6578) when the server has them,
// else a full calendar-query. The result is the copy to keep; on failure the
// old copy comes back with the error in words.

#include <QObject>
#include <QThreadPool>
#include <functional>

#include "calendars/cache.h"
#include "calendars/caldavclient.h"
#include "calendars/sources.h"

namespace ondrel::calendars {

struct FetchOutcome {
    QString error;             // empty when the update worked
    bool changed = false;      // the copy differs from the old one
    CachedSource cached;       // the copy to keep
    bool signInRefused = false;
};

// The URL a source's address stands for: webcal:// is https://; a path or
// file:// is a local file (returned as file://). Invalid: not one of these.
QUrl SourceUrl(const std::string &address);
bool IsLocalSource(const std::string &address);

class SourceFetcher : public QObject {
    Q_OBJECT
public:
    explicit SourceFetcher(int timeoutMs, QObject *parent = nullptr);
    ~SourceFetcher() override;

    // conditional: send the old copy's ETag / Last-Modified and ctags (off
    // for the check of a new source). done runs on this object's thread.
    void fetch(const SourceConfig &source, const QString &password, const CachedSource &old,
               bool conditional, std::function<void(const FetchOutcome &)> done);

private:
    void fetchFeed(const SourceConfig &source, const QString &password, const CachedSource &old,
                   bool conditional, std::function<void(const FetchOutcome &)> done);
    void fetchFile(const QUrl &url, const CachedSource &old, std::function<void(const FetchOutcome &)> done);
    void fetchAccount(const SourceConfig &source, const QString &password, const CachedSource &old,
                      bool conditional, std::function<void(const FetchOutcome &)> done);

    int m_timeoutMs;
    HttpClient m_http;
    QThreadPool m_files;
};

} // namespace ondrel::calendars
