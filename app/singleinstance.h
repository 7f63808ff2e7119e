// SPDX-License-Identifier: MIT
#pragma once
// One running calendar per profile file. The first start takes a lock and
// listens on a local socket, both named after the profile's path, in
// $XDG_RUNTIME_DIR (else a private folder of the user's in /tmp); a later
// start with the same profile finds the lock taken, asks the running copy
// over the socket to come to the front, and ends. Copies on different
// profiles run side by side.

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

namespace ondrel {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Role {
        First,     // no other copy: this one runs (and listens)
        HandedOver, // another copy took the request: this one ends
        NoAnswer,  // another copy holds the lock but did not answer in time
    };

    // Claims profilePath for this process. Needs the application object.
    explicit SingleInstance(const std::string &profilePath, QObject *parent = nullptr);
    ~SingleInstance() override;

    Role role() const { return m_role; }

    // The folder the lock and the socket are made in: runtimeDir when it is
    // an absolute path to a folder of this user's that only the user can
    // enter and short enough for a socket name, else /tmp/ondrel-<uid>
    // (made 0700 when missing; refused when someone else owns it). Empty
    // when there is none to be had.
    static QString RuntimeFolder(const QString &runtimeDir);

    // The name both are made under: "ondrel-" and a hash of the profile's
    // absolute, clean path.
    static QString NameFor(const std::string &profilePath);

    // Connections that have not said their line yet are kept at most this
    // many (the oldest goes first) and each at most kPeerTimeoutMs; they are
    // read as their bytes come, never waited for.
    static constexpr int kMaxPendingPeers = 8;
    static constexpr int kPeerTimeoutMs = 1000;
    // Peers connected and not yet answered or dropped, for tests.
    int pendingPeers() const { return int(m_peers.size()); }

signals:
    // A later start asked this copy to come to the front.
    void raiseRequested();

private:
    struct Peer;
    Role claim(const QString &folder, const QString &name);
    bool listenAt(const QByteArray &path);
    void accept();
    void readPeer(Peer *peer);
    void dropPeer(Peer *peer);
    static bool askRunningCopy(const QByteArray &socketPath);

    Role m_role = Role::First;
    int m_lockFd = -1;
    int m_listenFd = -1;
    QByteArray m_socketPath;
    QSocketNotifier *m_notifier = nullptr;
    std::vector<std::unique_ptr<Peer>> m_peers; // oldest first
};

} // namespace ondrel
