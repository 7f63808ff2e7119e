// SPDX-License-Identifier: MIT
// The network module's HTTP transport: Qt Network's access manager with
// manual redirects, so that each hop is checked against the client's rules.

#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <memory>

#include "calendars/net/netparts.h"

namespace ondrel::calendars {

// Carries out a request as a chain of hops that share one Job: the request as it stands now, the
// deadline, the redirect count and whether credentials may still go out. send() fills the Job and
// starts the first hop; when a reply finishes, its handler either reports through done or rewrites
// the Job's request and starts the next hop. The limits on size and time work by aborting the
// reply, so they end in the same handler, which looks at their flags before it looks at the HTTP
// status.
QString StatusWords(int status)
{
    switch (status) {
    case 401:
    case 403:
        return QStringLiteral("サインインが拒否されました");
    case 404:
    case 410:
        return QStringLiteral("見つかりません");
    case 412:
        return QStringLiteral("サーバーの内容が変わっていました");
    default:
        break;
    }
    if (status >= 500)
        return QStringLiteral("サーバーのエラーです（HTTP %1）").arg(status);
    return QStringLiteral("サーバーが要求を受け付けませんでした（HTTP %1）").arg(status);
}

namespace {

// A missing port counts as the scheme's default, so an https address without a port matches the
// same host with port 443. http and https on one host are different origins.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
        && a.port(a.scheme() == QLatin1String("https") ? 443 : 80)
        == b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

QString networkWords(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("サーバーが見つかりません");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("サーバーに接続できません");
    case QNetworkReply::TimeoutError:
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("サーバーが応答しません");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("証明書が信頼できません");
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::ProxyConnectionClosedError:
        return QStringLiteral("接続が途中で切れました");
    case QNetworkReply::ProtocolUnknownError:
        return QStringLiteral("この種類のアドレスには対応していません");
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::UnknownNetworkError:
        return QStringLiteral("ネットワークにつながっていません");
    default:
        return QStringLiteral("通信に失敗しました");
    }
}

QUrl withoutUserInfo(const QUrl &url)
{
    QUrl u = url;
    u.setUserInfo(QString());
    return u;
}

// Shared by the finished handlers of successive hops, which keep it alive until the last one has
// reported.
struct Job {
    HttpRequest request;
    std::function<void(const HttpResult &)> done;
    QDeadlineTimer deadline;
    int redirects = 0;
    bool sendCredentials = false;
};

class QtHttpTransport final : public QObject, public HttpTransport {
public:
    QtHttpTransport() : m_manager(new QNetworkAccessManager(this))
    {
        // Nothing of one source's answers may reach another's requests.
        m_manager->setCookieJar(nullptr);
        m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    }

    void send(const HttpRequest &request, std::function<void(const HttpResult &)> done) override
    {
        auto job = std::make_shared<Job>();
        job->request = request;
        job->done = std::move(done);
        // Started once and not renewed by a redirect: if the first hop takes 12000 of 30000 ms,
        // the next gets 18000.
        job->deadline = QDeadlineTimer(request.timeoutMs);
        job->sendCredentials = !request.user.isEmpty();
        hop(job);
    }

private:
    void hop(std::shared_ptr<Job> job);

    QNetworkAccessManager *m_manager;
};

} // namespace

void QtHttpTransport::hop(std::shared_ptr<Job> job)
{
    const HttpRequest &rq = job->request;
    QNetworkRequest nr(rq.url);
    nr.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    nr.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    nr.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Ondrel/1.0"));
    for (const auto &[name, value] : rq.headers)
        nr.setRawHeader(name, value);
    // User "a" with password "b" gives "a:b", sent as "Basic YTpi".
    if (job->sendCredentials)
        nr.setRawHeader("Authorization",
                        "Basic " + (rq.user + QLatin1Char(':') + rq.password).toUtf8().toBase64());
    QNetworkReply *reply = m_manager->sendCustomRequest(nr, rq.method, rq.body);

    auto body = std::make_shared<QByteArray>();
    auto tooBig = std::make_shared<bool>(false);
    auto timedOut = std::make_shared<bool>(false);
    // A child of the reply, so it goes with it and can't fire for a later hop.
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        *timedOut = true;
        reply->abort();
    });
    timer->start(std::max<qint64>(1, job->deadline.remainingTime()));
    connect(reply, &QNetworkReply::readyRead, reply, [reply, body, tooBig, max = rq.maxBytes] {
        if (*tooBig || !reply->isOpen())
            return;
        const QByteArray chunk = reply->readAll();
        // Checked before appending, so body never holds more than max; exactly max bytes still
        // pass. The flag must be set before abort(), because the finished handler reads it to tell
        // this abort from other failures.
        if (body->size() + chunk.size() > max) {
            *tooBig = true;
            reply->abort();
            return;
        }
        body->append(chunk);
    });
    // With this as context, no done is called once the transport is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, job, body, tooBig, timedOut] {
        reply->deleteLater();
        // Picks up what arrived after the last readyRead, under the same size limit.
        if (!*tooBig && reply->isOpen()) {
            const QByteArray rest = reply->readAll();
            if (body->size() + rest.size() > job->request.maxBytes)
                *tooBig = true;
            else
                body->append(rest);
        }
        HttpResult r;
        r.url = job->request.url;
        // Without an HTTP answer the attribute is empty and the status becomes 0.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An aborted reply may already carry a status such as 200, so both abort cases are settled
        // first and report status 0, without the partial body.
        if (*tooBig) {
            r.error =
                QStringLiteral("答えが大きすぎます（%1 MB を超えました）").arg(job->request.maxBytes >> 20);
            r.status = 0;
            job->done(r);
            return;
        }
        if (*timedOut) {
            r.error = QStringLiteral("サーバーが応答しません");
            r.status = 0;
            job->done(r);
            return;
        }
        // 304 has no new place to go to: it answers a conditional request and counts as a success
        // below.
        if (r.status >= 300 && r.status < 400 && r.status != 304) {
            const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (target.isValid() && !target.isEmpty()) {
                // The target may be relative, so it is resolved against the address of this hop,
                // not of the first one.
                const QUrl next = job->request.url.resolved(target);
                // Counted before the test: with a limit of 5, the fifth redirect is followed and
                // the sixth refused.
                if (++job->redirects > kMaxRedirects) {
                    r.error = QStringLiteral("転送が多すぎます");
                    job->done(r);
                    return;
                }
                if (job->request.url.scheme() == QLatin1String("https")
                    && next.scheme() != QLatin1String("https")) {
                    r.error = QStringLiteral("暗号化されていない接続への転送は拒否しました");
                    job->done(r);
                    return;
                }
                if (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) {
                    r.error = QStringLiteral("この種類のアドレスには対応していません");
                    job->done(r);
                    return;
                }
                // Credentials stay with the origin they were given for.
                if (!sameOrigin(job->request.url, next))
                    job->sendCredentials = false;
                // Only 303 turns the request into a GET without a body; the other redirects repeat
                // method and body unchanged.
                if (r.status == 303 && job->request.method != "HEAD") {
                    job->request.method = "GET";
                    job->request.body.clear();
                }
                job->request.url = withoutUserInfo(next);
                if (job->deadline.hasExpired()) {
                    r.error = QStringLiteral("サーバーが応答しません");
                    job->done(r);
                    return;
                }
                hop(job);
                return;
            }
        }
        r.body = *body;
        r.etag = reply->rawHeader("ETag");
        r.lastModified = reply->rawHeader("Last-Modified");
        r.contentType = reply->rawHeader("Content-Type");
        // Qt also reports an error for 4xx and 5xx answers; those fall through to the status
        // words. Here are left the cases without any answer, and those where an error came despite
        // a status below 300.
        if (r.status == 0 || (reply->error() != QNetworkReply::NoError && r.status < 300)) {
            r.error = networkWords(reply->error());
            r.status = r.status == 0 ? 0 : r.status;
            // A success status with an error means that the answer began but did not arrive whole,
            // so its body must not pass for a complete one.
            if (reply->error() != QNetworkReply::NoError && r.status >= 200 && r.status < 300)
                r.error = QStringLiteral("接続が途中で切れました");
        } else if (r.status >= 400 || (r.status >= 300 && r.status != 304)) {
            // A 3xx that named no usable target ends here too, as a failure.
            r.error = StatusWords(r.status);
        }
        job->done(r);
    });
}

HttpTransport *MakeHttpTransport()
{
    return new QtHttpTransport;
}

} // namespace ondrel::calendars
