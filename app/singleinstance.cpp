// SPDX-License-Identifier: MIT
#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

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

// A later start that connected: what it said so far, read as it comes.
struct SingleInstance::Peer {
    int fd = -1;
    QByteArray line;
    std::unique_ptr<QSocketNotifier> notifier;
    std::unique_ptr<QTimer> timeout;
    ~Peer()
    {
        notifier.reset();
        if (fd >= 0)
            ::close(fd);
    }
};

SingleInstance::~SingleInstance()
{
    m_peers.clear();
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
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0
        || ::listen(fd, kMaxPendingPeers) != 0) {
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_socketPath = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

// A later start asks with one line, which it sends as soon as it is
// connected; anything else that connects (and perhaps says nothing) must
// not hold the window, so every peer is read without blocking and a full
// house lets its oldest go.
void SingleInstance::accept()
{
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (int(m_peers.size()) >= kMaxPendingPeers)
            m_peers.erase(m_peers.begin());
        auto peer = std::make_unique<Peer>();
        Peer *p = peer.get();
        p->fd = fd;
        p->notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(p->notifier.get(), &QSocketNotifier::activated, this, [this, p] { readPeer(p); });
        p->timeout = std::make_unique<QTimer>();
        p->timeout->setSingleShot(true);
        connect(p->timeout.get(), &QTimer::timeout, this, [this, p] { dropPeer(p); });
        p->timeout->start(kPeerTimeoutMs);
        m_peers.push_back(std::move(peer));
        readPeer(p); // the line is often there already
    }
}

void SingleInstance::readPeer(Peer *peer)
{
    char buf[64];
    for (;;) {
        const ssize_t n = ::recv(peer->fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return; // more later
        if (n <= 0) {
            dropPeer(peer); // gone, or an error
            return;
        }
        peer->line.append(buf, n);
        const qsizetype end = peer->line.indexOf('\n');
        if (end < 0 && peer->line.size() < 64)
            continue;
        // One line decides; the answer is three bytes into an empty socket buffer.
        const bool raise = end >= 0 && peer->line.left(end + 1) == kRaise && writeAll(peer->fd, kDone);
        dropPeer(peer);
        if (raise)
            emit raiseRequested();
        return;
    }
}

void SingleInstance::dropPeer(Peer *peer)
{
    for (auto it = m_peers.begin(); it != m_peers.end(); ++it) {
        if (it->get() != peer)
            continue;
        // Closed now, so the peer sees the end at once; its notifier and
        // timer go once the loop is out of them (this may run inside either).
        peer->notifier->setEnabled(false);
        peer->timeout->stop();
        ::close(peer->fd);
        peer->fd = -1;
        QTimer::singleShot(0, this, [gone = std::shared_ptr<Peer>(std::move(*it))] {});
        m_peers.erase(it);
        return;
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
