// SPDX-License-Identifier: MIT
#include "app/singleinstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ondrel {

namespace {

constexpr int kMaxSocketPath = 100;     // sockaddr_un holds 108 bytes
constexpr int kAskTimeoutMs = 3000;     // the running copy may be busy starting up
constexpr int kConnectRetryMs = 50;
const char kRaise[] = "raise\n";
const char kDone[] = "ok\n";

// A folder of this user's that nobody else can enter.
bool privateFolder(const QString &path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    return st.st_uid == ::getuid() && (st.st_mode & 0077) == 0;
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
    if (m_server)
        m_server->close(); // removes the socket file
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

SingleInstance::Role SingleInstance::claim(const QString &folder, const QString &name)
{
    const QString base = QDir(folder).filePath(name);
    const QString socketPath = base + QStringLiteral(".socket");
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
    QLocalServer::removeServer(socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection()) {
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (!peer->canReadLine())
                    return;
                const QByteArray line = peer->readLine();
                if (line != kRaise) {
                    peer->disconnectFromServer();
                    return;
                }
                peer->write(kDone);
                peer->flush();
                peer->disconnectFromServer();
                emit raiseRequested();
            });
        }
    });
    m_server->listen(socketPath);
    return Role::First;
}

// The running copy listens from just after it took the lock: a start that
// comes in between waits for it, briefly. A bounded wait, on a process that
// has nothing on the screen yet.
bool SingleInstance::askRunningCopy(const QString &socketPath)
{
    const QDeadlineTimer deadline(kAskTimeoutMs);
    QLocalSocket socket;
    for (;;) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime())))
            break;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(kConnectRetryMs);
    }
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    return socket.readLine() == kDone;
}

} // namespace ondrel
