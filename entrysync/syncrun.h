// SPDX-License-Identifier: MIT
#pragma once
// One sync of the entries with the CalDAV calendar of section [Sync]
// (Url, User; the password in the Secret Service): the server's events are
// listed, the plan of syncengine.h made and carried out in an order that a
// kill at any point leaves safe: losers appended to conflicts.ics first,
// then the server's changes into the profile in one write, the record, and
// then each PUT and DELETE, each recorded as soon as the server took it.
// A 412 (changed meanwhile) lists again and plans again, at most three
// times. Asynchronous: nothing here waits for the network.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "core/profilestore.h"

namespace ondrel::calendars {
class CalDavClient;
}

namespace ondrel::entrysync {

inline constexpr char kSyncSection[] = "Sync";
inline constexpr char kSyncUrlKey[] = "Url";
inline constexpr char kSyncUserKey[] = "User";

struct SyncConfig {
    QString url;  // the calendar collection; empty: no sync set up
    QString user; // empty: no sign-in
};

SyncConfig ReadSyncConfig(core::ProfileStore &store);
// Writes section [Sync]; an empty url removes both keys. False when the
// write failed.
bool WriteSyncConfig(core::ProfileStore &store, const SyncConfig &config);

struct SyncOutcome {
    bool ok = false;
    QString error;          // one line in words when not ok
    QStringList notes;      // conflicts and events that could not be brought in, one line each
    bool profileChanged = false;
    int sent = 0, removed = 0, received = 0, conflicts = 0;
};

class SyncRun : public QObject {
    Q_OBJECT
public:
    // store: the profile, which must outlive the run; profilePath names the
    // record under $XDG_STATE_HOME/ondrel/.
    SyncRun(core::ProfileStore &store, std::string profilePath, QObject *parent = nullptr);
    ~SyncRun() override;

    // Runs once; done is called once on this object's thread (never after
    // it was destroyed).
    void start(const SyncConfig &config, const QString &password, std::function<void(const SyncOutcome &)> done);

private:
    struct Job;
    void round(std::shared_ptr<Job> job);
    void listed(std::shared_ptr<Job> job);
    void nextStep(std::shared_ptr<Job> job);
    void finish(std::shared_ptr<Job> job, QString error);

    core::ProfileStore &m_store;
    std::string m_profilePath;
    std::unique_ptr<calendars::CalDavClient> m_client;
};

} // namespace ondrel::entrysync
