// SPDX-License-Identifier: MIT
#include "calendars/http.h"

#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace ondrel::calendars {

// Checks a request before it reaches the transport: the scheme must be http or https, and a
// sign-in needs an encrypted or loopback connection. The first check that fails decides the words
// shown, and a refused request still gets its answer through done. The transport is made once and
// kept for later requests.
HttpClient::HttpClient(QObject *parent) : QObject(parent) {}

HttpClient::~HttpClient() = default;

namespace {

// QUrl has already written an IPv4 host in its four-number form.
bool loopbackAddress(const QString &host)
{
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

} // namespace

bool HttpClient::credentialsAllowed(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    return loopbackAddress(host);
}

QUrl HttpClient::withoutCredentials(const QUrl &url)
{
    QUrl u = url;
    u.setUserInfo(QString());
    return u;
}

void HttpClient::send(const HttpRequest &request, std::function<void(const HttpResult &)> done)
{
    const QUrl url = request.url;
    QString refusal;
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https"))
        refusal = QStringLiteral("この種類のアドレスには対応していません");
    else if (!request.user.isEmpty() && !credentialsAllowed(url))
        refusal = QStringLiteral("暗号化されていない接続ではパスワードを送れません"
                                 "（https を使ってください）");
    // Only a request that goes out opens the network module.
    if (refusal.isEmpty() && !m_transport) {
        const NetModule *net = LoadNetModule(&refusal);
        if (net)
            m_transport.reset(net->makeHttpTransport());
    }
    if (!refusal.isEmpty()) {
        HttpResult r;
        r.url = withoutCredentials(url);
        r.error = refusal;
        // Deferred to the event loop, so that a refusal never calls done from inside send().
        QTimer::singleShot(0, this, [done = std::move(done), r] { done(r); });
        return;
    }
    HttpRequest outgoing = request;
    outgoing.url = withoutCredentials(url);
    m_transport->send(outgoing, std::move(done));
}

} // namespace ondrel::calendars
