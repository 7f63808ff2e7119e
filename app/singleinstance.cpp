// SPDX-License-Identifier: MIT
#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ondrel {

namespace {

// A plain Unix socket rather than Qt's local socket: Qt's network module
// would bring Kerberos and proxy libraries into every start.
constexpr int kMaxSocketPath = 100;  // sockaddr_un holds 108 bytes
constexpr int kAskTimeoutMs = 3000;  // the running copy may be busy starting up
constexpr int kReadTimeoutMs = 1000; // a peer that connects and says nothing
constexpr int kConnectRetryMs = 50;
constexpr char kRaise[] = "raise\n";
constexpr char kDone[] = "ok\n";

// A folder of this user's that nobody else can enter.
bool privateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
}

bool addressOf(const QByteArray &path, sockaddr_un &addr)
{
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof addr.sun_path))
        return false;
    std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
    return true;
}

// Waits at most ms for fd to be readable (events POLLIN) or writable.
bool waitFor(int fd, short events, int ms)
{
    pollfd p = {fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r == 1 && (p.revents & events);
}

// Reads one short line from fd within ms; empty when none came.
QByteArray readLine(int fd, int ms)
{
    QByteArray line;
    const QDeadlineTimer deadline(ms);
    char c;
    while (line.size() < 64) {
        if (!waitFor(fd, POLLIN, int(deadline.remainingTime())))
            return {};
        if (::read(fd, &c, 1) != 1)
            return {};
        line += c;
        if (c == '\n')
            return line;
    }
    return {};
}

bool writeAll(int fd, const char *text)
{
    const size_t n = std::strlen(text);
    return ::send(fd, text, n, MSG_NOSIGNAL) == ssize_t(n);
}

} // namespace

QString SingleInstance::RuntimeFolder(const QString &runtimeDir)
{
    const qsizetype room = kMaxSocketPath - NameFor(std::string()).size() - int(sizeof ".socket");
    if (!runtimeDir.isEmpty() && QDir::isAbsolutePath(runtimeDir) && runtimeDir.size() <= room
        && privateFolder(runtimeDir))
        return QDir::cleanPath(runtimeDir);
    const QString fallback = QStringLiteral("/tmp/ondrel-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(fallback).constData(), 0700);
    return privateFolder(fallback) ? fallback : QString();
}

QString SingleInstance::NameFor(const std::string &profilePath)
{
    const QString absolute = QDir::cleanPath(QFileInfo(QString::fromStdString(profilePath)).absoluteFilePath());
    const QByteArray hash = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("ondrel-") + QString::fromLatin1(hash.left(12).toHex());
}

SingleInstance::SingleInstance(const std::string &profilePath, QObject *parent) : QObject(parent)
{
    const QString folder = RuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"));
    // Nowhere to meet: every copy runs on its own, as before there was a meeting place.
    if (!folder.isEmpty())
        m_role = claim(folder, NameFor(profilePath));
}

SingleInstance::~SingleInstance()
{
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(m_socketPath.constData());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::claim(const QString &folder, const QString &name)
{
    const QString base = QDir(folder).filePath(name);
    const QByteArray socketPath = QFile::encodeName(base + QStringLiteral(".socket"));
    const QByteArray lockPath = QFile::encodeName(base + QStringLiteral(".lock"));
    m_lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (m_lockFd < 0)
        return Role::First;
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        return askRunningCopy(socketPath) ? Role::HandedOver : Role::NoAnswer;
    }
    // The lock is ours for as long as the process lives (the kernel lets go
    // of it however the process ends); a socket left by a copy that died is
    // removed before listening.
    listenAt(socketPath);
    return Role::First;
}

bool SingleInstance::listenAt(const QByteArray &path)
{
    sockaddr_un addr;
    if (!addressOf(path, addr))
        return false;
    ::unlink(path.constData());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::answer);
    return true;
}

// A later start asks: one line, answered at once. The peer is a copy of
// this program a moment old, so a short bounded read does.
void SingleInstance::answer()
{
    for (;;) {
        const int peer = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0)
            return;
        const bool raise = readLine(peer, kReadTimeoutMs) == kRaise && writeAll(peer, kDone);
        ::close(peer);
        if (raise)
            emit raiseRequested();
    }
}

// The running copy listens from just after it took the lock: a start that
// comes in between waits for it, briefly. A bounded wait, on a process that
// has nothing on the screen yet.
bool SingleInstance::askRunningCopy(const QByteArray &socketPath)
{
    sockaddr_un addr;
    if (!addressOf(socketPath, addr))
        return false;
    const QDeadlineTimer deadline(kAskTimeoutMs);
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0) {
            const bool done = writeAll(fd, kRaise) && readLine(fd, int(deadline.remainingTime())) == kDone;
            ::close(fd);
            return done;
        }
        ::close(fd);
        if (deadline.hasExpired())
            return false;
        ::usleep(kConnectRetryMs * 1000);
    }
}

} // namespace ondrel
