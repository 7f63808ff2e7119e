// SPDX-License-Identifier: MIT
#pragma once
// HTTP requests for the calendars, asynchronous on the caller's thread, with
// the rules every fetch of ours keeps: at most kMaxRedirects redirects and
// never from https to http; Basic credentials only over https or to a
// loopback address (and not to another origin after a redirect); one
// deadline for the whole request, redirects included; a bound on the size of
// the answer (counted after decompression); gzip as Qt Network offers it;
// the system's certificates. Every failure comes back with words to show.
// The requests themselves go through the network module (netmodule.h).

#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

#include "calendars/netmodule.h"

namespace ondrel::calendars {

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
    std::unique_ptr<HttpTransport> m_transport; // made at the first request that goes out
};

} // namespace ondrel::calendars
