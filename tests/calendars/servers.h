// SPDX-License-Identifier: MIT
#pragma once
// The real servers the calendar tests talk to, each started by the test on
// a port the system picks and stopped by it (only the process it started):
// a Python HTTP server for feeds, Radicale for CalDAV, and a D-Bus session
// with gnome-keyring-daemon for the Secret Service.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUuid>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <csignal>
#include <sys/prctl.h>

namespace testservers {

// A child process, killed and reaped with the object.
class Child {
public:
    // A test that crashes takes its servers with it.
    Child() { m_p.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); }); }
    Child(const Child &) = delete;
    ~Child() { stop(); }

    QProcess &process() { return m_p; }
    void stop()
    {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }
    // Reads standard output until a line starting with prefix; its rest, or empty after timeoutMs.
    QString waitForLine(const QString &prefix, int timeoutMs = 10000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            while (m_p.canReadLine()) {
                const QString line = QString::fromUtf8(m_p.readLine()).trimmed();
                m_seen << line;
                if (line.startsWith(prefix))
                    return line.mid(prefix.size()).trimmed();
            }
            if (m_p.state() == QProcess::NotRunning)
                return {};
            m_p.waitForReadyRead(100);
        }
        return {};
    }
    // Every line it printed so far.
    QStringList lines()
    {
        while (m_p.canReadLine() || m_p.waitForReadyRead(50))
            while (m_p.canReadLine())
                m_seen << QString::fromUtf8(m_p.readLine()).trimmed();
        return m_seen;
    }

private:
    QProcess m_p;
    QStringList m_seen;
};

inline const QString kPython = QStringLiteral("/usr/bin/python3");

// The test servers' password: made per run, so none is kept in a file of
// ours; the feed server takes it from its environment, Radicale as a hash.
inline const QByteArray kTestPassword = QUuid::createUuid().toByteArray(QUuid::WithoutBraces);

// Python's HTTP server with the paths of feedserver.py.
class FeedServer {
public:
    bool start(const QStringList &extra = {})
    {
        m_child.process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ONDREL_TEST_PASSWORD"), QString::fromLatin1(kTestPassword));
        m_child.process().setProcessEnvironment(env);
        m_child.process().start(kPython, QStringList{QStringLiteral(ONDREL_TEST_SOURCE "/calendars/feedserver.py")} + extra);
        m_port = m_child.waitForLine(QStringLiteral("PORT")).toInt();
        return m_port > 0;
    }
    int port() const { return m_port; }
    QString url(const QString &path, const QString &scheme = QStringLiteral("http")) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(m_port).arg(path);
    }
    QStringList requests()
    {
        QStringList out;
        for (const QString &l : m_child.lines())
            if (l.startsWith(QLatin1String("GET ")))
                out << l;
        return out;
    }
    void stop() { m_child.stop(); }

private:
    Child m_child;
    int m_port = 0;
};

// A port nobody listens on right now, for servers that can't pick their own.
inline int freePort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 0;
    return s.serverPort();
}

inline bool waitForPort(int port, int timeoutMs = 15000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        if (s.waitForConnected(200))
            return true;
        QTest::qWait(100);
    }
    return false;
}

// Radicale with a temporary store and htpasswd sign-in (user alice).
class Radicale {
public:
    static constexpr const char *kUser = "alice";
    static inline const char *const kPassword = kTestPassword.constData();

    bool start()
    {
        if (!m_dir.isValid())
            return false;
        const QString users = m_dir.filePath(QStringLiteral("users"));
        // The password on standard input: a command line is readable by anyone.
        QProcess htpasswd;
        htpasswd.start(QStringLiteral("htpasswd"), {QStringLiteral("-cim"), users, QString::fromLatin1(kUser)});
        htpasswd.write(kPassword);
        htpasswd.closeWriteChannel();
        if (!htpasswd.waitForFinished(10000) || htpasswd.exitStatus() != QProcess::NormalExit || htpasswd.exitCode() != 0)
            return false;
        for (int attempt = 0; attempt < 3; ++attempt) {
            m_port = freePort();
            QFile config(m_dir.filePath(QStringLiteral("config")));
            if (!config.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return false;
            config.write(QStringLiteral("[server]\nhosts = 127.0.0.1:%1\n"
                                        "[auth]\ntype = htpasswd\nhtpasswd_filename = %2\nhtpasswd_encryption = md5\n"
                                        "[storage]\nfilesystem_folder = %3\n"
                                        "[rights]\ntype = owner_only\n[logging]\nlevel = warning\n")
                             .arg(m_port).arg(users, m_dir.filePath(QStringLiteral("collections")))
                             .toUtf8());
            config.close();
            m_child = std::make_unique<Child>();
            m_child->process().setProcessChannelMode(QProcess::ForwardedErrorChannel);
            m_child->process().start(kPython, {QStringLiteral("-m"), QStringLiteral("radicale"), QStringLiteral("--config"),
                                               config.fileName()});
            if (waitForPort(m_port) && m_child->process().state() == QProcess::Running)
                return true;
        }
        return false;
    }
    int port() const { return m_port; }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Child> m_child;
    int m_port = 0;
};

// A private session bus, and on it (when asked) gnome-keyring-daemon with
// an unlocked login keyring in a temporary home. Sets
// DBUS_SESSION_BUS_ADDRESS for this process while it lives.
class KeyringSession {
public:
    bool start(bool withKeyring = true)
    {
        if (!m_dir.isValid())
            return false;
        m_oldBus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        QDir(m_dir.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(m_dir.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // A bus of its own that activates nothing: only what the test starts is on it.
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + m_dir.path().toUtf8() + "</listen>"
                     "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                     "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_bus.process().start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config.fileName(),
                                                              QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        const QString address = m_bus.waitForLine(QStringLiteral("unix:"));
        if (address.isEmpty())
            return false;
        m_address = QStringLiteral("unix:") + address;
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
        if (!withKeyring)
            return true;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir.filePath(QStringLiteral("run")));
        m_keyring.process().setProcessEnvironment(env);
        m_keyring.process().start(QStringLiteral("gnome-keyring-daemon"),
                                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                   QStringLiteral("--components=secrets")});
        if (!m_keyring.process().waitForStarted(5000))
            return false;
        m_keyring.process().write("test-keyring-password\n");
        m_keyring.process().closeWriteChannel();
        // Ready once it owns the Secret Service's name.
        for (int i = 0; i < 100; ++i) {
            QProcess q;
            q.setProcessEnvironment(env);
            q.start(QStringLiteral("dbus-send"), {QStringLiteral("--session"), QStringLiteral("--print-reply"),
                                                  QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                  QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
                                                  QStringLiteral("string:org.freedesktop.secrets")});
            q.waitForFinished(3000);
            if (q.readAllStandardOutput().contains("true"))
                return true;
            QTest::qWait(100);
        }
        return false;
    }
    ~KeyringSession()
    {
        m_keyring.stop();
        m_bus.stop();
        if (m_oldBus.isNull())
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_oldBus);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
        return env;
    }

private:
    QTemporaryDir m_dir;
    Child m_bus, m_keyring;
    QString m_address;
    QByteArray m_oldBus;
};

} // namespace testservers
