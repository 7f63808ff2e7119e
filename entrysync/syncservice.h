// SPDX-License-Identifier: MIT
#pragma once
// The window's side of the sync: when to sync (after the window's first
// paint, 2 s after a 記録 or 削除, every 15 minutes, on "Sync Now"), the
// password from the Secret Service (or, with none running, kept in memory
// for this session only), and what the window is told. Never waits: every
// step answers through the event loop.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "core/profilestore.h"
#include "entrysync/syncrun.h"

namespace ondrel::calendars {
class SecretStore;
}

namespace ondrel::entrysync {

inline constexpr int kSyncAfterEditMs = 2000;
inline constexpr int kSyncEveryMs = 15 * 60 * 1000;
inline constexpr int kSyncUnpaintedMs = 10000; // a window started minimized is never painted: start anyway

class SyncService : public QObject {
    Q_OBJECT
public:
    // store and the window must outlive the service; the first sync starts
    // after window's first paint (none without a sync set up).
    SyncService(core::ProfileStore &store, std::string profilePath, QObject *window, QObject *parent = nullptr);
    ~SyncService() override;

    bool configured() const;
    SyncConfig config() const;
    QString status() const { return m_status; } // the last sync in words, for the dialog
    // True when no Secret Service took the password: it is kept in memory
    // for this session only, and asked again at the next start.
    bool passwordInMemoryOnly() const { return m_sessionPassword.has_value(); }

    void syncNow();
    // An entry was recorded or deleted here: a sync in 2 s, and the day's
    // change time noted in the record so a conflict compares against it.
    void entryChanged(uint16_t month, uint16_t day);

    // Sets up (checks the calendar, stores the password, writes [Sync]) or,
    // with an empty url, removes the sync. done(error), empty on success.
    void setUp(const SyncConfig &config, const QString &password, std::function<void(const QString &)> done);

signals:
    void profileChanged();                 // the server's changes are in the profile: reload the page
    void finished(bool ok, const QString &status, const QStringList &notes);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(const QString &password);
    void begin();
    void startTimers();
    calendars::SecretStore &secrets(); // made at its first use: most windows never sync

    core::ProfileStore &m_store;
    std::string m_profilePath;
    QObject *m_window;
    std::unique_ptr<calendars::SecretStore> m_secrets;
    std::unique_ptr<SyncRun> m_run;
    QTimer m_soon, m_every;
    bool m_running = false, m_again = false, m_started = false;
    std::optional<QString> m_sessionPassword; // with no Secret Service: asked once, kept in memory only
    QString m_status;
};

} // namespace ondrel::entrysync
