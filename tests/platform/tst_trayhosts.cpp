// SPDX-License-Identifier: MIT
// The StatusNotifierItem side of the tray watch, on a private session bus:
// a watcher that comes later is seen, but only once a host has registered
// with it; a watcher that goes and comes back (a panel restarting) is seen
// again. No bus configured: nothing is asked and nothing appears.

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCallWatcher>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "platform/trayhosts.h"

using namespace ondrel::platform;

namespace {

// The panel's side: org.kde.StatusNotifierWatcher with its host flag.
class FakeWatcher : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    explicit FakeWatcher(QObject *parent) : QDBusAbstractAdaptor(parent) {}
    bool hostRegistered() const
    {
        ++reads;
        return host;
    }
    void registerHost()
    {
        host = true;
        emit StatusNotifierHostRegistered();
    }
    bool host = false;
    mutable int reads = 0; // times the flag was asked for
signals:
    void StatusNotifierHostRegistered();
};

struct Panel {
    explicit Panel(const QString &address)
        : bus(QDBusConnection::connectToBus(address, QStringLiteral("panel%1").arg(++count)))
    {
        watcher = new FakeWatcher(&object);
        bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), &object);
    }
    ~Panel() { QDBusConnection::disconnectFromBus(bus.name()); }
    bool start() { return bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")); }

    static inline int count = 0;
    QDBusConnection bus;
    QObject object;
    FakeWatcher *watcher;
};

// Asks the watcher's flag as the hosts watch does, on the same connection,
// and waits for the answer. The bus and the panel each answer in the order
// asked, so once this answer is in, the answer to every question the hosts
// watch asked before it is in too.
bool askedAfterTheHosts()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("IsStatusNotifierHostRegistered");
    QDBusPendingCallWatcher call(QDBusConnection::sessionBus().asyncCall(get));
    QSignalSpy done(&call, &QDBusPendingCallWatcher::finished);
    return done.wait(5000);
}

} // namespace

class TestTrayHosts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lateWatcherWithHost();

private:
    QProcess m_bus;
    QString m_address;
};

void TestTrayHosts::initTestCase()
{
    const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (daemon.isEmpty())
        QSKIP("needs dbus-daemon");
    m_bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                         QStringLiteral("--print-address=1")});
    QVERIFY(m_bus.waitForStarted());
    QByteArray line;
    QTRY_VERIFY_WITH_TIMEOUT((line += m_bus.readAllStandardOutput()).contains('\n'), 10000);
    m_address = QString::fromLatin1(line.trimmed());
    // Before the first use of the session bus, which reads it once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toLatin1());
}

void TestTrayHosts::cleanupTestCase()
{
    m_bus.terminate();
    m_bus.waitForFinished(3000);
}

void TestTrayHosts::lateWatcherWithHost()
{
    TrayHosts hosts;
    QSignalSpy appeared(&hosts, &TrayHosts::appeared);
    QVERIFY(askedAfterTheHosts()); // its first question has been answered: no watcher
    QVERIFY(!hosts.present());
    QCOMPARE(appeared.count(), 0);

    {
        Panel panel(m_address);
        QVERIFY(panel.start());
        QTRY_VERIFY(panel.watcher->reads > 0); // the hosts watch saw the watcher come and asked it
        QVERIFY(askedAfterTheHosts());
        QVERIFY(!hosts.present()); // a watcher without a host shows no icon
        QCOMPARE(appeared.count(), 0);
        panel.watcher->registerHost();
        QTRY_COMPARE(appeared.count(), 1);
        QVERIFY(hosts.present());
    }
    QTRY_VERIFY(!hosts.present()); // the panel went

    Panel again(m_address);
    again.watcher->host = true; // a restarted panel: its host is there at once
    QVERIFY(again.start());
    QTRY_COMPARE(appeared.count(), 2);
    QVERIFY(hosts.present());
}

QTEST_MAIN(TestTrayHosts)
#include "tst_trayhosts.moc"
