// SPDX-License-Identifier: MIT
// Fetching feeds from a real local HTTP server (Python's), broken on
// purpose: redirects, gzip, ETags, 404, 500, 401, a slow answer, a connection cut
// halfway, an answer too large, an untrusted certificate, https to http;
// then the service: a feed added, kept in the profile and the cache, and
// shown from the cache when the server is gone.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <sys/stat.h>

#include "calendars/calendarservice.h"
#include "calendars/http.h"
#include "calendars/sourcefetch.h"
#include "servers.h"

using namespace ondrel::calendars;

namespace {

// Turns the callback interface into a return value by running the event loop until the callback
// sets done. The 40 s limit is longer than the 30 s given to the rows in answers_data, so the
// client's own timeout reports first. Giving up yields an error text that matches no expected one,
// so the caller's comparison fails.
HttpResult get(HttpClient &client, HttpRequest rq)
{
    HttpResult out;
    bool done = false;
    client.send(rq, [&](const HttpResult &r) {
        out = r;
        done = true;
    });
    if (!QTest::qWaitFor([&] { return done; }, 40000))
        out.error = QStringLiteral("(the test gave up waiting)");
    return out;
}

// Masks off the file type and keeps the permission bits: st_mode 0100600 gives 0600. A failed stat
// gives -1, which equals no expected mode.
int modeOf(const QString &path)
{
    // The struct keyword is needed because the function stat has the same name.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// One plain http server, started once, serves the whole class, and its request log grows from test
// to test. Qt Test runs the slots in the order declared; service() comes last and stops that
// server for its offline part.
class TestFetch : public QObject {
    Q_OBJECT
    testservers::FeedServer m_server;

private slots:
    void initTestCase()
    {
        // Fixes the local zone before a date is converted, so the minutes compared in service() do
        // not depend on the machine's setting. qputenv changes only the environment; tzset makes
        // the C library read it again.
        qputenv("TZ", "Asia/Tokyo");
        tzset();
        QVERIFY(m_server.start());
    }

    // Each row gives a path on the local server, the time allowed and the exact error text
    // expected from the client.
    void answers_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("error"); // empty: works and gives the feed
        QTest::newRow("plain") << "/feed.ics" << 30000 << "";
        QTest::newRow("gzip, unpacked") << "/gzip.ics" << 30000 << "";
        // Five and six redirects stand on either side of the limit: the fifth is still followed,
        // the sixth ends the request.
        QTest::newRow("five redirects") << "/redirect/5" << 30000 << "";
        QTest::newRow("six redirects") << "/redirect/6" << 30000 << "転送が多すぎます";
        QTest::newRow("a redirect to itself") << "/loop" << 30000 << "転送が多すぎます";
        QTest::newRow("404") << "/missing" << 30000 << "見つかりません";
        QTest::newRow("500") << "/broken" << 30000 << "サーバーのエラーです（HTTP 500）";
        QTest::newRow("401") << "/auth.ics" << 30000 << "サインインが拒否されました";
        // One second instead of thirty, so the row ends through the client's timeout without
        // holding up the run.
        QTest::newRow("slow") << "/slow.ics" << 1000 << "サーバーが応答しません";
        QTest::newRow("cut halfway") << "/drop.ics" << 30000 << "接続が途中で切れました";
        QTest::newRow("more than 50 MB") << "/big" << 30000 << "答えが大きすぎます（50 MB を超えました）";
    }

    void answers()
    {
        QFETCH(QString, path);
        QFETCH(int, timeoutMs);
        QFETCH(QString, error);
        HttpClient client;
        HttpRequest rq;
        rq.url = QUrl(m_server.url(path));
        rq.timeoutMs = timeoutMs;
        const HttpResult r = get(client, rq);
        QCOMPARE(r.error, error);
        // QCOMPARE has already left the function on a wrong error, so a body is looked at only
        // after a success. For the gzip row this also proves the unpacking, since packed data
        // would start with the gzip signature instead.
        if (error.isEmpty())
            QVERIFY(r.body.startsWith("BEGIN:VCALENDAR"));
    }

    // The rule under test: https may carry a password to any host, plain http only to this
    // machine.
    void credentials_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://cloud.example.org/dav" << true;
        QTest::newRow("http to 127.0.0.1") << "http://127.0.0.1:5232/" << true;
        QTest::newRow("http to 127.1.2.3") << "http://127.1.2.3/" << true;
        QTest::newRow("http to ::1") << "http://[::1]:5232/" << true;
        QTest::newRow("http to localhost") << "http://localhost/" << true;
        QTest::newRow("http elsewhere") << "http://cloud.example.org/" << false;
        QTest::newRow("http on the LAN") << "http://192.168.1.2/" << false;
        // An ordinary DNS name under example.org; a test on the first characters of the host would
        // let it through.
        QTest::newRow("a name that starts like loopback") << "http://127.0.0.1.example.org/" << false;
        // A loopback host is not enough, the scheme counts too.
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
    }

    void credentials()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // Asks the rule directly by URL; no client object and no request are needed.
        QCOMPARE(HttpClient::credentialsAllowed(QUrl(url)), allowed);
    }

    // One client makes all three requests. The wrong password follows a successful sign-in, so a
    // client that went on using the accepted one would fail here.
    void signIn()
    {
        HttpClient client;
        HttpRequest rq;
        rq.url = QUrl(m_server.url(QStringLiteral("/auth.ics")));
        rq.user = QStringLiteral("alice");
        rq.password = QString::fromLatin1(testservers::kTestPassword);
        QCOMPARE(get(client, rq).error, QString());
        rq.password = QStringLiteral("wrong");
        QCOMPARE(get(client, rq).error, QStringLiteral("サインインが拒否されました"));
        // Over plain http to another host the password is never sent: the request is not made.
        rq.url = QUrl(QStringLiteral("http://192.0.2.1/feed.ics"));
        QVERIFY(get(client, rq).error.startsWith(QStringLiteral("暗号化されていない接続ではパスワードを送れません")));
    }

    // Makes a self-signed certificate, meets it first as a stranger, then as a trusted authority,
    // and last follows a redirect from https down to http.
    void tls()
    {
        QTemporaryDir dir;
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // openssl reports its key generation on standard error, which would clutter the test
        // output.
        openssl.setStandardErrorFile(QProcess::nullDevice());
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        // Also false when openssl could not be started, so a machine without it fails here and not
        // later in the TLS checks.
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        testservers::FeedServer tlsServer;
        QVERIFY(tlsServer.start({QStringLiteral("--tls"), cert, key}));
        HttpClient client;
        HttpRequest rq;
        rq.url = QUrl(tlsServer.url(QStringLiteral("/feed.ics"), QStringLiteral("https")));
        QCOMPARE(get(client, rq).error, QStringLiteral("証明書が信頼できません"));

        // Trusted, it works; and it may not send us on to plain http.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        // Works on a copy of the default, so the authorities already known stay in the list.
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(QSslCertificate::fromPath(cert));
        // Set before trustingClient is created, so that the new client starts out with the added
        // authority.
        QSslConfiguration::setDefaultConfiguration(trusting);
        HttpClient trustingClient;
        QCOMPARE(get(trustingClient, rq).error, QString());
        // The port in the path tells the TLS server where to redirect: to the plain http server
        // shared by the class.
        rq.url = QUrl(tlsServer.url(QStringLiteral("/to-http/%1").arg(m_server.port()), QStringLiteral("https")));
        QCOMPARE(get(trustingClient, rq).error, QStringLiteral("暗号化されていない接続への転送は拒否しました"));
        // The default configuration is shared by the whole process, so the earlier one is put back
        // for the tests that follow.
        QSslConfiguration::setDefaultConfiguration(before);
    }

    // Fetches the same feed twice, handing the first outcome's cached part to the second call, so
    // that the server can be asked whether anything changed.
    void conditional()
    {
        SourceFetcher fetcher(30000);
        SourceConfig source;
        source.url = m_server.url(QStringLiteral("/feed.ics")).toStdString();
        FetchOutcome first, second;
        // Counts the callbacks of both fetches, so the waits below look for 1 and then 2.
        int answers = 0;
        fetcher.fetch(source, {}, {}, true, [&](const FetchOutcome &o) {
            first = o;
            ++answers;
        });
        // The second fetch needs first.cached, so the first must have answered before it starts.
        QTRY_COMPARE_WITH_TIMEOUT(answers, 1, 30000);
        QCOMPARE(first.error, QString());
        QVERIFY(first.changed);
        // The quotes are part of an ETag and must be kept, as the value goes back to the server
        // unaltered.
        QCOMPARE(first.cached.etag, QByteArray("\"v1\""));
        fetcher.fetch(source, {}, first.cached, true, [&](const FetchOutcome &o) {
            second = o;
            ++answers;
        });
        QTRY_COMPARE_WITH_TIMEOUT(answers, 2, 30000);
        QCOMPARE(second.error, QString());
        QVERIFY(!second.changed);
        // An unchanged outcome still carries the full text, so a caller can store it in place of
        // the old copy without losing the feed.
        QCOMPARE(second.cached.text, first.cached.text);
        // A log entry holds the method, the path, the ETag sent and the Authorization header, with
        // "-" for none. This one proves that the second request was conditional.
        QVERIFY(m_server.requests().contains(QStringLiteral("GET /feed.ics \"v1\" -")));
    }

    // A local file is read again when it is replaced, as editors save.
    void localFileWatched()
    {
        QTemporaryDir home;
        // Set before the service is created, so the cache lands in the temporary directory and not
        // in the user's own.
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        const QString path = home.filePath(QStringLiteral("mine.ics"));
        // QSaveFile writes a temporary file and renames it over the path on commit. The file
        // watched until then is gone afterwards, so a watch that stays with the old file would
        // miss the next save.
        const auto save = [&](const QByteArray &summary) {
            QSaveFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:m\r\nDTSTART;VALUE=DATE:20250105\r\nSUMMARY:" + summary
                    + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
            QVERIFY(f.commit());
        };
        save("first");
        ServiceOptions options;
        options.useSecretService = false;
        CalendarService service(home.filePath(QStringLiteral("ONDREL.INI")).toStdString(), nullptr, options);
        // Empty optional means no answer yet; an empty string inside it means success.
        std::optional<QString> error;
        SourceFields fields;
        // A plain path, without a file: scheme, is accepted as the address of a source.
        fields.url = path;
        service.addSource(fields, {}, [&](const QString &e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 10000);
        QCOMPARE(*error, QString());
        service.prepare(QDate(2025, 1, 1), QDate(2025, 1, 31));
        // Fetches the index anew on each poll, so a reload becomes visible. While the day has no
        // event it gives an empty string, which matches neither expected summary.
        const auto summary = [&] {
            const auto day = service.index()->eventsOn(2025, 1, 5);
            return day.empty() ? std::string() : day.front().summary;
        };
        // The first version must be seen before the second is saved; otherwise the initial load
        // could pick up "second" and the wait below would prove nothing about watching.
        QTRY_COMPARE_WITH_TIMEOUT(summary(), std::string("first"), 10000);
        save("second");
        QTRY_COMPARE_WITH_TIMEOUT(summary(), std::string("second"), 10000);
    }

    // The command line waits a bounded time and names the sources that did not answer.
    void lateSourcesNamed()
    {
        QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        QFile ini(home.filePath(QStringLiteral("ONDREL.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The numbers 1 and 3 leave a gap on purpose: both sections must load. The slow source
        // comes first, so it must not hold up the quick one.
        ini.write(("[Calendar1]\r\nName=slow\r\nUrl=" + m_server.url(QStringLiteral("/slow.ics")) + "\r\n"
                   "[Calendar3]\r\nName=quick\r\nUrl=" + m_server.url(QStringLiteral("/feed.ics")) + "\r\n").toUtf8());
        // Closing flushes the text, so the service reads a complete profile.
        ini.close();
        ServiceOptions options;
        options.useSecretService = false;
        options.timers = false;
        CalendarService service(ini.fileName().toStdString(), nullptr, options);
        QCOMPARE(service.sources().size(), 2);
        std::optional<QStringList> late;
        // The service has 1.5 s to report, the test waits up to 10 s; only a callback that fails
        // to come in good time ends the wait.
        service.updateAll(1500, [&](const QStringList &l) { late = l; });
        QTRY_VERIFY_WITH_TIMEOUT(late.has_value(), 10000);
        // A late source is named by its Name entry, not by its address.
        QCOMPARE(*late, QStringList{"slow"});
        // The quick feed's event is there although the other source was late.
        QVERIFY(service.eventsBetween(QDate(2025, 1, 10), QDate(2025, 1, 10))->eventsOn(2025, 1, 10).size() == 1);
    }

    // Follows a source through its life: refused additions, an accepted one, the files it leaves,
    // and a new start without the server.
    void service()
    {
        QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        const std::string profile = home.filePath(QStringLiteral("ONDREL.INI")).toStdString();
        ServiceOptions options;
        options.useSecretService = false;
        {
            // The inner scope ends this service before its files are read and a second one opens
            // the same profile.
            CalendarService service(profile, nullptr, options);
            QVERIFY(!service.hasSources());
            struct { QString path, error; } refused[] = {
                {"/missing", "見つかりません"},
                {"/page.html", "カレンダーではありません"},
                {"/auth.ics", "サインインが拒否されました"},
            };
            for (const auto &r : refused) {
                // A marker for "not answered", needed because an empty string already means
                // success.
                QString error = QStringLiteral("(none)");
                SourceFields fields;
                fields.url = m_server.url(r.path);
                // Only the sign-in row has a user. The server is on loopback, where credentials
                // are allowed over http, so the refusal comes from the server's answer.
                fields.user = r.path == QLatin1String("/auth.ics") ? QStringLiteral("alice") : QString();
                service.addSource(fields, QStringLiteral("wrong"), [&](const QString &e) { error = e; });
                QTRY_VERIFY_WITH_TIMEOUT(error != QLatin1String("(none)"), 30000);
                QCOMPARE(error, r.error);
            }
            // A refused source leaves no trace: the profile has not even been created.
            QVERIFY(!QFile::exists(QString::fromStdString(profile)));

            // Created after the refusals, so it records only what the accepted source causes.
            QSignalSpy changed(&service, &CalendarService::indexChanged);
            QString error = QStringLiteral("(none)");
            SourceFields fields;
            fields.url = m_server.url(QStringLiteral("/feed.ics"));
            fields.name = QStringLiteral("仕事");
            fields.color = QColor(QStringLiteral("#112233"));
            service.addSource(fields, {}, [&](const QString &e) { error = e; });
            QTRY_VERIFY_WITH_TIMEOUT(error != QLatin1String("(none)"), 30000);
            QCOMPARE(error, QString());
            service.prepare(QDate(2025, 1, 1), QDate(2025, 1, 31));
            QTRY_VERIFY_WITH_TIMEOUT(!service.index()->eventsOn(2025, 1, 10).empty(), 10000);
            const DayEvent e = service.index()->eventsOn(2025, 1, 10).front();
            QCOMPARE(e.summary, std::string("Feed event"));
            QCOMPARE(e.calendar, std::string("仕事"));
            // The colour is packed as red, green, blue: "#112233" becomes 0x112233.
            QCOMPARE(e.rgb, 0x112233u);
            // Minutes are counted from midnight, so 10:00 is 600.
            QCOMPARE(e.startMinute, 10 * 60);
            QCOMPARE(e.endMinute, 11 * 60);
            QVERIFY(!changed.isEmpty());
        }
        QFile ini(QString::fromStdString(profile));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        // The name is written in Shift_JIS, not UTF-8, and lines end in CR LF. The comparison
        // stops before the port, which is not fixed here.
        QVERIFY(text.startsWith("[Calendar1]\r\nName=\x8e\x64\x8e\x96\r\nUrl=http://127.0.0.1:"));
        // The fields above set no user, enabled state or refresh interval; the profile spells out
        // the defaults all the same, in this order.
        QVERIFY(text.contains("Kind=ics\r\nUser=\r\nColor=#112233\r\nEnabled=1\r\nRefresh=15\r\n"));
        const QString cacheDir = home.filePath(QStringLiteral("cache/ondrel"));
        QCOMPARE(modeOf(cacheDir), 0700);
        const QStringList files = QDir(cacheDir).entryList(QDir::Files);
        // Both files belong to the accepted source; the three refused ones left nothing in the
        // cache.
        QCOMPARE(files.size(), 2);
        for (const QString &f : files)
            QCOMPARE(modeOf(cacheDir + QLatin1Char('/') + f), 0600);

        // The server gone: the next start shows the cached copy at once and tells what failed.
        m_server.stop();
        CalendarService offline(profile, nullptr, options);
        QSignalSpy sources(&offline, &CalendarService::sourcesChanged);
        offline.start();
        offline.prepare(QDate(2025, 1, 1), QDate(2025, 1, 31));
        // The server is stopped, so this event can only come from the cache.
        QTRY_VERIFY_WITH_TIMEOUT(!offline.index()->eventsOn(2025, 1, 10).empty(), 10000);
        // lastError is filled once the attempt to refresh has failed, which may be later than the
        // cached event appears.
        QTRY_VERIFY_WITH_TIMEOUT(!offline.sources().isEmpty() && !offline.sources().front().lastError.isEmpty(), 30000);
        QCOMPARE(offline.sources().front().lastError, QStringLiteral("サーバーに接続できません"));
        // This service has fetched nothing successfully, so the time must have been kept from the
        // earlier run.
        QVERIFY(offline.sources().front().lastUpdate.isValid());
        // The failed refresh neither drops the cached event nor doubles it.
        QCOMPARE(offline.index()->eventsOn(2025, 1, 10).size(), std::size_t(1));
        QVERIFY(m_server.start());
    }
};

QTEST_GUILESS_MAIN(TestFetch)
#include "tst_fetch.moc"
