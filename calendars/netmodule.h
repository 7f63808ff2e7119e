// SPDX-License-Identifier: MIT
#pragma once
// What the calendars need of Qt Network and of libsecret (and the GIO,
// Kerberos, proxy and crypto libraries these bring) lives in a module of
// its own, ondrel-net.so, opened at the first request or password. A start
// without calendars, or with them before their first fetch, never maps
// those libraries: they cost the first frame several milliseconds and the
// resident memory a few MiB. The module and the program are built from one
// tree and installed together; the interface is checked by the version.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

namespace ondrel::calendars {

inline constexpr int kMaxRedirects = 5;
inline constexpr qint64 kMaxAnswerBytes = 50LL << 20;
inline constexpr int kRequestTimeoutMs = 30000;

struct HttpRequest {
    QByteArray method = "GET";
    QUrl url;
    QList<QPair<QByteArray, QByteArray>> headers; // e.g. {"If-None-Match", etag}
    QByteArray body;
    QString user, password; // empty user: no sign-in
    qint64 maxBytes = kMaxAnswerBytes;
    int timeoutMs = kRequestTimeoutMs;
};

struct HttpResult {
    int status = 0; // HTTP status; 0 when no answer came
    QByteArray body;
    QByteArray etag, lastModified, contentType;
    QUrl url;      // where the answer came from, after redirects
    QString error; // empty when status is 2xx or 304; else in words
    bool ok() const { return error.isEmpty(); }
    bool notModified() const { return status == 304; }
};

// Sends requests on the thread that made it; each done is called once,
// unless the transport is destroyed first. The request has passed the
// client's checks: a user in it means its credentials may be sent.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    virtual void send(const HttpRequest &request, std::function<void(const HttpResult &)> done) = 0;
};

struct SecretAnswer {
    std::optional<QString> password; // nullopt: none stored, or the failure below
    QString error;                   // empty on success; else in words
};

// The module's entry points. The Secret Service calls block; they run on
// the secret store's own thread.
struct NetModule {
    HttpTransport *(*makeHttpTransport)();
    bool (*secretServiceOnBus)();
    SecretAnswer (*lookupSecret)(const QByteArray &url, const QByteArray &user);
    QString (*storeSecret)(const QByteArray &url, const QByteArray &user, const QByteArray &password,
                           const QByteArray &label);
    QString (*clearSecret)(const QByteArray &url, const QByteArray &user);
};

// The one symbol the module exports; it answers nullptr to another version.
inline constexpr char kNetModuleEntry[] = "ondrel_net_module";
using NetModuleEntry = const NetModule *(*)(const char *version);

// The module, opened at the first call (from any thread) and kept; nullptr
// when it cannot be, with why in words (the loader's own message included).
const NetModule *LoadNetModule(QString *why = nullptr);

} // namespace ondrel::calendars
