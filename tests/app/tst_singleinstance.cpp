// SPDX-License-Identifier: MIT
// One copy per profile, with real processes: a second start on the same
// profile hands over to the first and ends; another profile runs beside it;
// a copy that died leaves nothing that stops the next. And the signals that
// end the program reach its event loop.

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/signals.h"
#include "app/singleinstance.h"

using namespace ondrel;

namespace {

const char kChildEnv[] = "ONDREL_INSTANCE_CHILD"; // the profile the child claims

// The child's exit status tells its role: 0 first, 1 handed over, 2 no answer.
int runChild(const QString &runtime, const QString &profile)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildEnv), profile);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForStarted(10000))
        return -1;
    // The first copy answers from this process's event loop: keep it running.
    QElapsedTimer t;
    t.start();
    while (child.state() != QProcess::NotRunning && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        child.waitForFinished(10);
    }
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

// A client of the hand-over socket that does only what the test says.
int connectTo(const QString &socketPath)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(socketPath);
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The other end has closed: the next read would give end of file.
bool closedByServer(int fd)
{
    pollfd p = {fd, POLLIN, 0};
    char c;
    return ::poll(&p, 1, 0) == 1 && ::recv(fd, &c, 1, MSG_PEEK) == 0;
}

// The signals sent to pid that it has not taken yet (a mask), or -1.
long long signalsPendingIn(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    long long pending = 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigPnd:") || line.startsWith("ShdPnd:"))
            pending |= line.mid(7).trimmed().toLongLong(nullptr, 16);
    return pending;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondStartHandsOver();
    void otherProfileRunsBeside();
    void deadCopyLeavesNothingBehind();
    void silentPeersHoldNothing();
    void namesFollowThePath();
    void runtimeFolder();
    void signalsReachTheLoop_data();
    void signalsReachTheLoop();
    void signalsEndAHeldLoop_data();
    void signalsEndAHeldLoop();

private:
    QTemporaryDir m_runtime;
};

void TestSingleInstance::init()
{
    QVERIFY(m_runtime.isValid());
    ::chmod(QFile::encodeName(m_runtime.path()).constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstance::secondStartHandsOver()
{
    const QString profile = m_runtime.filePath(QStringLiteral("a/ONDREL.INI"));
    SingleInstance first(profile.toStdString());
    QCOMPARE(first.role(), SingleInstance::Role::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(runChild(m_runtime.path(), profile), 1);
    QCOMPARE(raised.count(), 1);
    // The same file by another spelling of its path.
    QCOMPARE(runChild(m_runtime.path(), m_runtime.filePath(QStringLiteral("a/./b/../ONDREL.INI"))), 1);
    QCOMPARE(raised.count(), 2);
}

void TestSingleInstance::otherProfileRunsBeside()
{
    SingleInstance first(m_runtime.filePath(QStringLiteral("a/ONDREL.INI")).toStdString());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QCOMPARE(runChild(m_runtime.path(), m_runtime.filePath(QStringLiteral("b/ONDREL.INI"))), 0);
    QCOMPARE(raised.count(), 0);
}

void TestSingleInstance::deadCopyLeavesNothingBehind()
{
    const QString profile = m_runtime.filePath(QStringLiteral("c/ONDREL.INI"));
    {
        SingleInstance first(profile.toStdString());
        QCOMPARE(first.role(), SingleInstance::Role::First);
    }
    // A copy killed outright leaves its socket file; the lock went with it.
    const QString socket = m_runtime.filePath(SingleInstance::NameFor(profile.toStdString()) + ".socket");
    QFile stale(socket);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QCOMPARE(runChild(m_runtime.path(), profile), 0);
    SingleInstance again(profile.toStdString());
    QCOMPARE(again.role(), SingleInstance::Role::First);
}

// Local clients that connect and say nothing are read without waiting for
// them and kept only a few at a time, so a hand-over that comes after them
// is answered while they are still connected, and a line that comes in
// pieces is put together.
void TestSingleInstance::silentPeersHoldNothing()
{
    const QString profile = m_runtime.filePath(QStringLiteral("s/ONDREL.INI"));
    SingleInstance first(profile.toStdString());
    QCOMPARE(first.role(), SingleInstance::Role::First);
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const QString socket = m_runtime.filePath(SingleInstance::NameFor(profile.toStdString()) + ".socket");

    std::vector<int> silent;
    for (int i = 0; i < 3 * SingleInstance::kMaxPendingPeers; ++i) {
        const int fd = connectTo(socket);
        QVERIFY(fd >= 0);
        silent.push_back(fd);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(first.pendingPeers(), SingleInstance::kMaxPendingPeers);
    // The oldest made room for the newer ones.
    QVERIFY(closedByServer(silent.front()));

    const int asker = connectTo(socket);
    QVERIFY(asker >= 0);
    QCOMPARE(::send(asker, "ra", 2, MSG_NOSIGNAL), ssize_t(2));
    QCoreApplication::processEvents();
    QCOMPARE(raised.count(), 0);
    QCOMPARE(::send(asker, "ise\n", 4, MSG_NOSIGNAL), ssize_t(4));
    QTRY_COMPARE(raised.count(), 1);
    char answer[8] = {};
    QTRY_VERIFY(::recv(asker, answer, sizeof answer - 1, MSG_DONTWAIT | MSG_PEEK) == 3);
    QCOMPARE(::recv(asker, answer, sizeof answer - 1, 0), ssize_t(3));
    QCOMPARE(QByteArray(answer), QByteArray("ok\n"));
    // Answered while the latest silent ones were still waiting their turn.
    QVERIFY(!closedByServer(silent.back()));

    // Each gives up in time, and nothing is left pending.
    QTRY_VERIFY_WITH_TIMEOUT(closedByServer(silent.back()), 5 * SingleInstance::kPeerTimeoutMs);
    QTRY_COMPARE(first.pendingPeers(), 0);
    for (const int fd : silent)
        ::close(fd);
    ::close(asker);
}

void TestSingleInstance::namesFollowThePath()
{
    const QString a = SingleInstance::NameFor("/home/u/ONDREL.INI");
    QCOMPARE(a, SingleInstance::NameFor("/home/u/../u/./ONDREL.INI"));
    QVERIFY(a != SingleInstance::NameFor("/home/v/ONDREL.INI"));
    QVERIFY(a.startsWith(QLatin1String("ondrel-")));
}

void TestSingleInstance::runtimeFolder()
{
    QCOMPARE(SingleInstance::RuntimeFolder(m_runtime.path()), QDir::cleanPath(m_runtime.path()));
    const QString fallback = QStringLiteral("/tmp/ondrel-%1").arg(::getuid());
    QCOMPARE(SingleInstance::RuntimeFolder(QString()), fallback);
    QCOMPARE(SingleInstance::RuntimeFolder(QStringLiteral("relative/dir")), fallback);
    QCOMPARE(SingleInstance::RuntimeFolder(m_runtime.filePath(QStringLiteral("missing"))), fallback);
    // Open to others: no place for a socket that says "come to the front".
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0755);
    QCOMPARE(SingleInstance::RuntimeFolder(open.path()), fallback);
    QCOMPARE(SingleInstance::RuntimeFolder(QStringLiteral("/") + QString(200, u'x')), fallback);
}

void TestSingleInstance::signalsReachTheLoop_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestSingleInstance::signalsReachTheLoop()
{
    QFETCH(int, sig);
    QList<int> seen;
    TerminationSignals signalled([&](int s) { seen << s; });
    QVERIFY(signalled.installed());
    ::raise(sig);
    QVERIFY(seen.isEmpty()); // nothing runs inside the handler
    QTRY_COMPARE(seen, QList<int>{sig});
    // The next one would take the default action again.
    struct sigaction now = {};
    ::sigaction(sig, nullptr, &now);
    QVERIFY(now.sa_handler == SIG_DFL);
}

void TestSingleInstance::signalsEndAHeldLoop_data()
{
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("endedBy");
    // The first acts by itself once the grace is over.
    QTest::newRow("one signal") << QList<int>{SIGTERM} << int(SIGTERM);
    // A second acts at once (the first would have ended it by SIGHUP).
    QTest::newRow("a second signal") << QList<int>{SIGHUP, SIGTERM} << int(SIGTERM);
}

// A loop held by something outside the program (a call that waits on a
// stuck service) never reads the pipe: the signals still end the process.
void TestSingleInstance::signalsEndAHeldLoop()
{
    QFETCH(QList<int>, sent);
    QFETCH(int, endedBy);
    int ready[2];
    QVERIFY(::pipe(ready) == 0);
    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        TerminationSignals signalled([](int) { ::_exit(3); });
        ::close(ready[0]);
        [[maybe_unused]] const ssize_t n = ::write(ready[1], "r", 1);
        // Held well past the grace; a signal that does not act ends here.
        for (int i = 0; i < 30; ++i)
            ::sleep(1);
        ::_exit(0);
    }
    ::close(ready[1]);
    char c;
    QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
    ::close(ready[0]);
    for (const int sig : sent) {
        ::kill(pid, sig);
        // Taken by the handler before the next is sent, or the kernel may
        // run the two handlers in either order.
        QTRY_VERIFY(signalsPendingIn(pid) == 0);
    }
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(WIFSIGNALED(status), "the process outlived its signals");
    QCOMPARE(WTERMSIG(status), endedBy);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(kChildEnv)) {
        SingleInstance child(qEnvironmentVariable(kChildEnv).toStdString());
        switch (child.role()) {
        case SingleInstance::Role::First: return 0;
        case SingleInstance::Role::HandedOver: return 1;
        case SingleInstance::Role::NoAnswer: return 2;
        }
        return 3;
    }
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
