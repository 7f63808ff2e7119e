// SPDX-License-Identifier: MIT
// The session bus asked with a bound: addresses read as libdbus reads them,
// and real sockets that answer, say nothing, or are not there.
#include <QTemporaryDir>
#include <QtTest>

#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/sessionbus.h"

using namespace ondrel::platform;
using namespace std::chrono_literals;

namespace {

// Binds and listens on path and returns the descriptor, which the caller closes, or -1 when bind
// or listen fails. A leading '@' asks for a name in Linux's abstract namespace, which leaves no
// file behind. The path must not be empty and must fit in sun_path with its end zero.
int listenAt(const std::string &path, int backlog = 8)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = {};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.data(), path.size());
    if (path[0] == '@')
        addr.sun_path[0] = '\0';
    // The length is part of an abstract name, so it must be exact: "@b" counts 2 bytes, the zero
    // put over '@' and the b. One byte more would bind a different name. A file path counts its
    // end zero too, so "/a" gives 3.
    const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + path.size() + (path[0] == '@' ? 0 : 1));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&addr), size) != 0 || ::listen(fd, backlog) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

class TestSessionBus : public QObject {
    Q_OBJECT
private slots:
    void socketPaths_data();
    void socketPaths();
    void probe();
};

void TestSessionBus::socketPaths_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<bool>("other");
    // The last column is true when an entry names something other than a fixed socket path; paths
    // keep the order of the entries.
    QTest::newRow("a path") << "unix:path=/run/user/1000/bus" << QStringList{"/run/user/1000/bus"} << false;
    QTest::newRow("abstract, with a guid") << "unix:abstract=/tmp/dbus-Ab12,guid=0123abcd"
                                            << QStringList{"@/tmp/dbus-Ab12"} << false;
    QTest::newRow("escaped") << "unix:path=/tmp/a%20b%2cc" << QStringList{"/tmp/a b,c"} << false;
    QTest::newRow("two entries") << "unix:path=/a;unix:abstract=b" << QStringList{"/a", "@b"} << false;
    QTest::newRow("tcp after a path") << "unix:path=/a;tcp:host=localhost,port=1" << QStringList{"/a"} << true;
    QTest::newRow("autolaunch") << "autolaunch:" << QStringList{} << true;
    QTest::newRow("runtime") << "unix:runtime=yes" << QStringList{} << true;
    // Unlike "autolaunch:", an empty address has no entry at all, so other stays false.
    QTest::newRow("empty") << "" << QStringList{} << false;
}

void TestSessionBus::socketPaths()
{
    QFETCH(QString, address);
    bool other = false;
    QStringList got;
    for (const std::string &p : BusSocketPaths(address.toStdString(), &other))
        got << QString::fromStdString(p);
    QTEST(got, "paths");
    QTEST(other, "other");
}

void TestSessionBus::probe()
{
    QTemporaryDir dir;
    const std::string silentPath = dir.filePath("silent").toStdString();
    // Nobody accepts here. The kernel still completes a connect through the backlog, so the probe
    // gets a connection and then no reply.
    const int silent = listenAt(silentPath);
    QVERIFY(silent >= 0);
    // A listener that reads the first line and answers as a bus does.
    const std::string abstract = "@ondrel-test-bus-" + std::to_string(::getpid());
    const int live = listenAt(abstract);
    QVERIFY(live >= 0);
    // ProbeBus blocks the test's own thread, so the reply has to come from another. It serves one
    // connection, which is all the probe below needs.
    std::thread answering([live] {
        const int c = ::accept(live, nullptr, nullptr);
        char buf[64];
        (void)::recv(c, buf, sizeof buf, 0);
        (void)::send(c, "REJECTED EXTERNAL\r\n", 19, MSG_NOSIGNAL);
        ::close(c);
    });

    QCOMPARE(ProbeBus("unix:path=" + silentPath, 200ms), BusAnswer::Silent);
    // The address form has no '@', hence substr(1). The long bound keeps a slow machine from
    // turning an answer into Silent.
    QCOMPARE(ProbeBus("unix:abstract=" + abstract.substr(1), 5000ms), BusAnswer::Answered);
    answering.join();
    const std::string missing = dir.filePath("missing").toStdString();
    QCOMPARE(ProbeBus("unix:path=" + missing, 200ms), BusAnswer::NoBus);
    // libdbus goes on past an address with nothing there; so does the probe.
    QCOMPARE(ProbeBus("unix:path=" + missing + ";unix:path=" + silentPath, 200ms), BusAnswer::Silent);
    QCOMPARE(ProbeBus("tcp:host=localhost,port=1", 200ms), BusAnswer::NotChecked);
    ::close(silent);
    ::close(live);

    // The whole start-up step: a silent bus is taken away, a missing one is not touched.
    const int again = listenAt(silentPath + "2");
    // DropSilentSessionBus is given only the time; the address reaches it through the environment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString("unix:path=" + silentPath + "2"));
    QVERIFY(DropSilentSessionBus(200ms));
    const std::string now = qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString();
    // silentPath is a prefix of the "silent2" path, so this search finds the old address too.
    QVERIFY(now.find(silentPath) == std::string::npos);
    QCOMPARE(ProbeBus(now, 200ms), BusAnswer::NoBus);
    ::close(again);
    qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray::fromStdString("unix:path=" + missing));
    QVERIFY(!DropSilentSessionBus(200ms));
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString(), "unix:path=" + missing);
}

QTEST_GUILESS_MAIN(TestSessionBus)
#include "tst_sessionbus.moc"
