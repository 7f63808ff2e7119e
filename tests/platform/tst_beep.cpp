// SPDX-License-Identifier: MIT
// The information beep: what the desktop says about event sounds, read from
// its settings; libcanberra loaded at the first beep and not before; and a
// sound server that hangs holds up nothing: the call has returned while the
// server still has the connection waiting.

#include <QFile>

#include <cerrno>
#include <cstring>
#include <QtTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <poll.h>
#include <unistd.h>

#include "platform/beep.h"
#include "platform/config.h"

using namespace ondrel::platform;

namespace {

bool mapped(const char *library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// A socket where a sound server would be, which never answers.
struct SilentServer {
    QTemporaryDir dir;
    QString path;
    int fd = -1;
    SilentServer()
    {
        path = dir.filePath(QStringLiteral("native"));
        fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr = {};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(fd, 4);
    }
    ~SilentServer() { ::close(fd); }
    // Whether a client is waiting to be let in, within ms.
    bool knocked(int ms) const
    {
        pollfd p = {fd, POLLIN, 0};
        return ::poll(&p, 1, ms) == 1;
    }
    // Lets the waiting client in and tells whether it is still there, not
    // given up: whatever it sent, no end of the stream yet.
    bool stillWaiting() const
    {
        const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return false;
        char buf[4096];
        ssize_t n;
        while ((n = ::recv(peer, buf, sizeof buf, MSG_DONTWAIT)) > 0) {
        }
        const bool open = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        ::close(peer);
        return open;
    }
};

} // namespace

class TestBeep : public QObject {
    Q_OBJECT
private slots:
    void schemaForDesktop_data();
    void schemaForDesktop();
    void gsettings_data();
    void gsettings();
    void kde_data();
    void kde();
    void hungServerHoldsUpNothing();
};

void TestBeep::schemaForDesktop_data()
{
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("schema");
    QTest::newRow("GNOME") << "GNOME" << "org.gnome.desktop.sound";
    QTest::newRow("Ubuntu's") << "ubuntu:GNOME" << "org.gnome.desktop.sound";
    QTest::newRow("Budgie") << "Budgie:GNOME" << "org.gnome.desktop.sound";
    QTest::newRow("MATE") << "MATE" << "org.mate.sound";
    QTest::newRow("Cinnamon") << "X-Cinnamon" << "org.cinnamon.desktop.sound";
    QTest::newRow("KDE") << "KDE" << "";
    QTest::newRow("none") << "" << "";
    QTest::newRow("XFCE") << "XFCE" << "";
}

void TestBeep::schemaForDesktop()
{
    QFETCH(QString, desktop);
    QFETCH(QString, schema);
    QCOMPARE(SoundSchemaFor(desktop), schema);
}

void TestBeep::gsettings_data()
{
    QTest::addColumn<QString>("theme");  // gsettings get ... theme-name
    QTest::addColumn<QString>("events"); // gsettings get ... event-sounds
    QTest::addColumn<QString>("wantTheme"); // empty: unset
    QTest::addColumn<int>("wantEnabled");   // -1 unset, 0, 1
    QTest::newRow("both") << "'freedesktop'\n" << "true\n" << "freedesktop" << 1;
    QTest::newRow("sounds off") << "'Yaru'\n" << "false\n" << "Yaru" << 0;
    QTest::newRow("unreadable keys") << "" << "" << "" << -1;
    QTest::newRow("empty theme name") << "''\n" << "true" << "" << 1;
    QTest::newRow("no string") << "freedesktop" << "maybe" << "" << -1;
}

void TestBeep::gsettings()
{
    QFETCH(QString, theme);
    QFETCH(QString, events);
    QFETCH(QString, wantTheme);
    QFETCH(int, wantEnabled);
    const SoundSettings s = GsettingsSoundSettings(theme, events);
    QCOMPARE(s.theme.value_or(QString()), wantTheme);
    QCOMPARE(s.theme.has_value(), !wantTheme.isEmpty());
    QCOMPARE(s.enabled ? int(*s.enabled) : -1, wantEnabled);
}

void TestBeep::kde_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("theme");
    QTest::newRow("set") << "[General]\nTheme=nope\n[Sounds]\nTheme=ocean\n" << "ocean";
    QTest::newRow("marked key") << "[Sounds]\nTheme[$e]=freedesktop\n" << "freedesktop";
    QTest::newRow("other section after") << "[Sounds]\n[Icons]\nTheme=breeze\n" << "";
    QTest::newRow("none") << "[KDE]\nSingleClick=false\n" << "";
}

void TestBeep::kde()
{
    QFETCH(QString, text);
    QFETCH(QString, theme);
    QCOMPARE(KdeSoundSettings(text).theme.value_or(QString()), theme);
}

void TestBeep::hungServerHoldsUpNothing()
{
#if ONDREL_HAVE_CANBERRA
    if (!QFile::exists(QStringLiteral("/usr/lib/x86_64-linux-gnu/libcanberra-0.30/libcanberra-pulse.so")))
        QSKIP("needs libcanberra's pulse backend");
    SilentServer server;
    qputenv("CANBERRA_DRIVER", "pulse");
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + server.path));
    qputenv("XDG_CURRENT_DESKTOP", ""); // no desktop settings to read
    QVERIFY(!mapped("libcanberra.so"));

    MessageBeepInformation();
    // Back already, while the sound call knocks at a door nobody opens: a
    // call made on this thread would have come back only once it gave up.
    QVERIFY(server.knocked(20000));
    QVERIFY(mapped("libcanberra.so"));
    // A second beep while the first is stuck is dropped, and returns too.
    MessageBeepInformation();
    QVERIFY(server.stillWaiting());
#else
    QSKIP("built without libcanberra");
#endif
}

QTEST_MAIN(TestBeep)
#include "tst_beep.moc"
