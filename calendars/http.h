// SPDX-License-Identifier: MIT
#pragma once
// HTTP requests for the calendars, asynchronous on the caller's thread, with
// the rules every fetch of ours keeps: at most kMaxRedirects redirects and
// never from https to http; Basic credentials only over https or to a
// loopback address (and not to another origin after a redirect); one
// deadline for the whole request, redirects included; a bound on the size of
// the answer (counted after decompression); gzip as Qt Network offers it;
// the system's certificates. Every failure comes back with words to show.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

namespace ondrel::calendars {

inline constexpr int kMaxRedirects = 5;
inline constexpr qint64 kMaxAnswerBytes = 50LL << 20;
inline constexpr int kRequestTimeoutMs = 30000;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // e.g. {"If-None-Match", etag}
    QByteArray body;
    QString user, password;                       // empty user: no sign-in
    qint64 maxBytes = kMaxAnswerBytes;
    int timeoutMs = kRequestTimeoutMs;
};

struct HttpResult {
    int status = 0;             // HTTP status; 0 when no answer came
    QByteArray body;
    QByteArray etag, lastModified, contentType;
    QUrl url;                   // where the answer came from, after redirects
    QString error;              // empty when status is 2xx or 304; else in words
    bool ok() const { return error.isEmpty(); }
    bool notModified() const { return status == 304; }
};

class HttpClient : public QObject {
    Q_OBJECT
public:
    explicit HttpClient(QObject *parent = nullptr);
    ~HttpClient() override;

    // Sends request; done is called once, on this object's thread, unless
    // the client is destroyed first.
    void send(const HttpRequest &request, std::function<void(const HttpResult &)> done);

    // https, or http to a loopback address.
    static bool credentialsAllowed(const QUrl &url);
    // The url with its user and password part removed, as it may be shown or stored.
    static QUrl withoutCredentials(const QUrl &url);

private:
    struct Job;
    void hop(std::shared_ptr<Job> job);

    QNetworkAccessManager *m_manager;
};

// The words for an HTTP status that is not a success.
QString StatusWords(int status);

} // namespace ondrel::calendars
