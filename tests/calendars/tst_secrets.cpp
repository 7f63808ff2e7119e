// SPDX-License-Identifier: MIT
// The Secret Service store against gnome-keyring-daemon on a private session
// bus, unlocked for the test; secret-tool on the same bus reads and writes
// the same items. Without a bus, or with a bus and no Secret Service on it,
// the store says so instead of waiting.
#include <QDirIterator>
#include <QProcess>
#include <QTest>

#include "calendars/calendarservice.h"
#include "calendars/secrets.h"
#include "servers.h"

using namespace ondrel::calendars;

namespace {

// Waits for the store's answer and keeps three results apart: true, false, and nullopt when no
// answer came within 30 s. A store that hangs therefore cannot pass for one that reports false.
std::optional<bool> checked(SecretStore &store)
{
    std::optional<bool> out;
    store.check([&](bool a) { out = a; });
    if (!QTest::qWaitFor([&] { return out.has_value(); }, 30000))
        return std::nullopt;
    return out;
}

// Runs secret-tool in the given environment, which decides the bus it talks to. A non-zero exit
// gives "(failed)", so that a success that prints nothing, as after storing, stays distinguishable
// as an empty string.
QString secretTool(const QProcessEnvironment &env, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("secret-tool"), args);
    p.write(input);
    // secret-tool reads a password to the end of its input, so without closing the channel it
    // would go on waiting.
    p.closeWriteChannel();
    p.waitForFinished(20000);
    return p.exitCode() == 0 ? QString::fromUtf8(p.readAllStandardOutput()) : QStringLiteral("(failed)");
}

} // namespace

// The first two slots check that a missing bus or service is reported; the last two share one
// unlocked keyring and compare what the program stores with what secret-tool sees.
class TestSecrets : public QObject {
    Q_OBJECT
    // One keyring for the process: libsecret keeps the first bus it used.
    std::unique_ptr<testservers::KeyringSession> m_keyring;

    // Starts the shared keyring on first use and returns a pointer that the class goes on owning.
    // A failed start leaves it null, so callers must check; the next call then tries again.
    testservers::KeyringSession *keyringSession()
    {
        if (!m_keyring) {
            m_keyring = std::make_unique<testservers::KeyringSession>();
            if (!m_keyring->start(true))
                m_keyring.reset();
        }
        return m_keyring.get();
    }

private slots:
    void noBus()
    {
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS"), runtime = qgetenv("XDG_RUNTIME_DIR");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        // With the address unset, D-Bus clients can still find a bus through a socket in
        // XDG_RUNTIME_DIR, so that way is closed too.
        qputenv("XDG_RUNTIME_DIR", "/nonexistent");
        SecretStore store;
        QCOMPARE(checked(store), std::optional<bool>(false));
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        qputenv("XDG_RUNTIME_DIR", runtime);
    }

    void busWithoutSecretService()
    {
        // A session of its own, started with false for a bus without the service; it ends with
        // this slot and leaves the shared keyring alone.
        testservers::KeyringSession session;
        QVERIFY(session.start(false));
        SecretStore store;
        QCOMPARE(checked(store), std::optional<bool>(false));
    }

    // Stores, finds and clears a password, checking the result from outside with secret-tool at
    // each end.
    void keyring()
    {
        testservers::KeyringSession *session = keyringSession();
        QVERIFY(session);
        const QProcessEnvironment env = session->environment();
        SecretStore store;
        QCOMPARE(checked(store), std::optional<bool>(true));
        const QString url = QStringLiteral("https://cloud.example.org/remote.php/dav"), user = QStringLiteral("alice");

        std::optional<QString> error;
        // The space, the colon and the Japanese letters must come back unchanged, both through
        // lookup and through another program.
        store.store(url, user, QStringLiteral("pa ss:ワード"), QStringLiteral("Ondrel: test"), [&](QString e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 30000);
        QCOMPARE(*error, QString());
        // Another program finds it under the documented attributes.
        QCOMPARE(secretTool(env, {"lookup", "application", "ondrel", "url", url, "user", user}), QStringLiteral("pa ss:ワード"));

        // A separate flag is needed because an empty optional is itself a valid answer: no such
        // password.
        bool answered = false;
        std::optional<QString> found;
        store.lookup(url, user, [&](std::optional<QString> pw, QString) {
            found = pw;
            answered = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
        QCOMPARE(found, std::optional<QString>(QStringLiteral("pa ss:ワード")));

        // One stored by secret-tool is found too; another user's is not.
        QCOMPARE(secretTool(env, {"store", "--label=by hand", "application", "ondrel", "url", url, "user", "bob"}, "bobs"),
                 QString());
        // found still holds the previous answer when a lookup starts. For carol it holds "bobs",
        // so the empty result expected shows that the callback really replaced it.
        for (const auto &[who, expected] : {std::pair{QStringLiteral("bob"), std::optional<QString>(QStringLiteral("bobs"))},
                                            std::pair{QStringLiteral("carol"), std::optional<QString>()}}) {
            answered = false;
            store.lookup(url, who, [&](std::optional<QString> pw, QString) {
                found = pw;
                answered = true;
            });
            QTRY_VERIFY_WITH_TIMEOUT(answered, 30000);
            QCOMPARE(found, expected);
        }

        // The empty string from storing is still in here; without the reset the wait below would
        // end before the removal had answered.
        error.reset();
        store.clear(url, user, [&](QString e) { error = e; });
        QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 30000);
        QCOMPARE(*error, QString());
        // secret-tool exits with an error when nothing matches, which secretTool turns into
        // "(failed)".
        QCOMPARE(secretTool(env, {"lookup", "application", "ondrel", "url", url, "user", user}), QStringLiteral("(failed)"));
    }

    // A feed with sign-in: the password goes to the keyring, never into the
    // profile; the next start signs in with it; removing the feed removes it.
    void serviceKeepsPasswordsInTheKeyring()
    {
        testservers::KeyringSession *session = keyringSession();
        QVERIFY(session);
        testservers::FeedServer server;
        QVERIFY(server.start());
        QTemporaryDir home;
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        const std::string profile = home.filePath(QStringLiteral("ONDREL.INI")).toStdString();
        const QString url = server.url(QStringLiteral("/auth.ics"));
        {
            // Default options this time, so the service uses the Secret Service on the session's
            // bus.
            CalendarService service(profile);
            std::optional<QString> error;
            SourceFields fields;
            fields.url = url;
            fields.user = QStringLiteral("alice");
            service.addSource(fields, QString::fromLatin1(testservers::kTestPassword), [&](const QString &e) { error = e; });
            QTRY_VERIFY_WITH_TIMEOUT(error.has_value(), 30000);
            QCOMPARE(*error, QString());
            QVERIFY(service.secretServiceAvailable());
        }
        // Looked up by the feed's address and user, the same attributes that the store test uses.
        QCOMPARE(secretTool(session->environment(), {"lookup", "application", "ondrel", "url", url, "user", "alice"}),
                 QString::fromLatin1(testservers::kTestPassword));
        QFile ini(QString::fromStdString(profile));
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains(testservers::kTestPassword));
        // Searches the whole temporary home, so the password must be missing from the cache as
        // well as from the profile.
        QDirIterator it(home.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY2(!f.readAll().contains(testservers::kTestPassword), qPrintable(f.fileName()));
        }

        // The first service's requests are already in the log; the count separates them from those
        // of the second.
        const int before = server.requests().size();
        // The Authorization value for Basic sign-in: user, colon and password joined and encoded
        // as Base64.
        const QString basic = QStringLiteral("Basic ")
                              + QString::fromLatin1(("alice:" + testservers::kTestPassword).toBase64());
        CalendarService again(profile);
        again.start();
        // Waits for a new entry first, since the last request of the first service could already
        // end in the same header.
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > before, 30000);
        // lastUpdate may be left from the first run, so it proves nothing alone. Together with an
        // empty error and the header in the newest request it shows that the second start signed
        // in with the stored password.
        QTRY_VERIFY_WITH_TIMEOUT(again.sources().front().lastUpdate.isValid() && again.sources().front().lastError.isEmpty()
                                     && server.requests().last().endsWith(basic),
                                 30000);
        bool removed = false;
        // Sources are numbered from 1. The callback is awaited before the keyring is asked, so the
        // check does not run ahead of the removal.
        again.removeSource(1, [&] { removed = true; });
        QTRY_VERIFY_WITH_TIMEOUT(removed, 30000);
        QCOMPARE(secretTool(session->environment(), {"lookup", "application", "ondrel", "url", url, "user", "alice"}),
                 QStringLiteral("(failed)"));
        QVERIFY(!again.hasSources());
    }
};

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
