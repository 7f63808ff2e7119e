// SPDX-License-Identifier: MIT
#pragma once
// A CalDAV client (RFC 4791, RFC 6578, discovery by RFC 6764) over
// HttpClient, so it keeps the same rules: Basic credentials never over plain
// http except to a loopback address, at most 5 redirects and never from
// https to http, one deadline per request, a bound on the answer's size.
// Asynchronous: every call returns at once and its callback runs later on
// the client's thread (never when the client was destroyed first). Every
// result carries the HTTP status, the ETag, the body and an error in words
// (empty on success). Hrefs are resolved against the request's URL.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

#include "calendars/http.h"

namespace ondrel::calendars {

struct DavResult {
    int status = 0;
    QByteArray etag, body;
    QUrl url;
    QString error;               // empty on success; otherwise in words
    bool ok() const { return error.isEmpty(); }
};

struct DavCalendar {
    QUrl url;                    // the collection
    QString name;                // displayname (the last path part when none)
    std::optional<QColor> color; // calendar-color, when the server has one
    QByteArray ctag, syncToken;  // empty when the server gives none
    bool events = true;          // holds VEVENTs (supported-calendar-component-set)
};

struct DavObject {
    QUrl url;
    QByteArray etag;
    QByteArray data;             // the calendar object; empty when not asked for
};

struct DavSync {
    DavResult result;
    QList<DavObject> changed;    // with their ETags; data not fetched (use multiget)
    QList<QUrl> removed;
    QByteArray syncToken;        // the new token
    bool tokenInvalid = false;   // the server refused the old token: start over with a full query
};

class CalDavClient : public QObject {
    Q_OBJECT
public:
    explicit CalDavClient(QObject *parent = nullptr);

    void setCredentials(const QString &user, const QString &password);
    void setTimeout(int ms) { m_timeoutMs = ms; }

    // The account's calendar home: /.well-known/caldav (when the address has
    // no path) or the address itself, then current-user-principal, then
    // calendar-home-set. An address that is itself a calendar gives that
    // calendar's URL as home.
    void discover(const QUrl &server, std::function<void(const DavResult &, const QUrl &home)> done);
    // PROPFIND (Depth 1) of the calendars under home, with displayname,
    // calendar-color, getctag, sync-token and the components they hold.
    void listCalendars(const QUrl &home,
                       std::function<void(const DavResult &, const QList<DavCalendar> &)> done);
    // PROPFIND (Depth 0) of one calendar's properties.
    void calendarInfo(const QUrl &calendar, std::function<void(const DavResult &, const DavCalendar &)> done);
    // REPORT calendar-query of the calendar's VEVENTs with their data and
    // ETags; from/to (UTC, "YYYYMMDDTHHMMSSZ") limit it when not empty.
    void calendarQuery(const QUrl &calendar, const QByteArray &from, const QByteArray &to,
                       std::function<void(const DavResult &, const QList<DavObject> &)> done);
    // REPORT calendar-multiget of the given objects.
    void multiget(const QUrl &calendar, const QList<QUrl> &objects,
                  std::function<void(const DavResult &, const QList<DavObject> &)> done);
    // REPORT sync-collection (RFC 6578) from token (empty: the initial sync).
    void syncCollection(const QUrl &calendar, const QByteArray &token, std::function<void(const DavSync &)> done);
    void get(const QUrl &object, std::function<void(const DavResult &)> done);
    // PUT with If-Match: ifMatch, or If-None-Match: * when ifMatch is empty
    // (so a new object never replaces one that appeared meanwhile).
    void put(const QUrl &object, const QByteArray &ics, const QByteArray &ifMatch,
             std::function<void(const DavResult &)> done);
    // DELETE with If-Match: ifMatch (none when empty).
    void remove(const QUrl &object, const QByteArray &ifMatch, std::function<void(const DavResult &)> done);

private:
    void request(const QByteArray &method, const QUrl &url, const QByteArray &body, int depth,
                 QList<QPair<QByteArray, QByteArray>> headers, std::function<void(const HttpResult &)> done);
    void principalOf(const QUrl &url, std::function<void(const DavResult &, const QUrl &home)> done,
                     std::function<void(const DavResult &)> fallback);

    HttpClient m_http;
    QString m_user, m_password;
    int m_timeoutMs = kRequestTimeoutMs;
};

} // namespace ondrel::calendars
