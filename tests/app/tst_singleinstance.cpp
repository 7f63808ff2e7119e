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
#include <sys/stat.h>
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

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void init();
    void secondStartHandsOver();
    void otherProfileRunsBeside();
    void deadCopyLeavesNothingBehind();
    void namesFollowThePath();
    void runtimeFolder();
    void signalsReachTheLoop_data();
    void signalsReachTheLoop();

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
