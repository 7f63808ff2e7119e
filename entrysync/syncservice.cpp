// SPDX-License-Identifier: MIT
#include "entrysync/syncservice.h"

#include <QDateTime>
#include <QEvent>
#include <cstdio>
#include <ctime>

#include "calendars/caldavclient.h"
#include "calendars/secrets.h"
#include "entrysync/entry.h"
#include "entrysync/syncstate.h"

namespace ondrel::entrysync {

// Decides when a sync runs and lets one run at a time. The timers, syncNow, a finished setUp and
// the window's first paint all lead to begin, which finds the password and passes it to run, where
// a SyncRun does the work. m_running is held from the password lookup to the outcome, and a
// request arriving meanwhile sets m_again for one more pass. setUp checks the calendar first and
// writes the settings once the password has been dealt with.
SyncService::SyncService(core::ProfileStore &store, std::string profilePath, QObject *window, QObject *parent)
    : QObject(parent), m_store(store), m_profilePath(std::move(profilePath)), m_window(window)
{
    m_soon.setSingleShot(true);
    m_soon.setInterval(kSyncAfterEditMs);
    connect(&m_soon, &QTimer::timeout, this, &SyncService::begin);
    m_every.setInterval(kSyncEveryMs);
    connect(&m_every, &QTimer::timeout, this, &SyncService::begin);
    if (m_window)
        m_window->installEventFilter(this);
    QTimer::singleShot(kSyncUnpaintedMs, this, &SyncService::startTimers);
}

void SyncService::startTimers()
{
    // Both the first paint and the kSyncUnpaintedMs timer end up here; whichever comes second
    // finds m_started set and does nothing.
    if (m_started)
        return;
    m_started = true;
    if (m_window)
        m_window->removeEventFilter(this);
    m_every.start();
    begin();
}

SyncService::~SyncService() = default;

calendars::SecretStore &SyncService::secrets()
{
    if (!m_secrets)
        m_secrets = std::make_unique<calendars::SecretStore>();
    return *m_secrets;
}

bool SyncService::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Paint) {
        // After the first paint, never in its way: the sync starts from the event loop.
        m_window->removeEventFilter(this);
        QTimer::singleShot(0, this, &SyncService::startTimers);
    }
    // The base class doesn't consume the event, so the window still gets its paint.
    return QObject::eventFilter(watched, event);
}

SyncConfig SyncService::config() const { return ReadSyncConfig(m_store); }

bool SyncService::configured() const { return !config().url.isEmpty(); }

void SyncService::syncNow() { begin(); }

void SyncService::entryChanged(uint16_t month, uint16_t day)
{
    // With no sync set up, an edit leaves no record file behind.
    if (!configured())
        return;
    const std::string path = StatePath(m_profilePath);
    SyncState state = LoadState(path);
    // A second edit of the same day replaces the earlier time, so a conflict is judged by the
    // latest one.
    state.localChanges[EntryUid(month, day)] = std::time(nullptr);
    std::string error;
    SaveState(path, state, error); // without it the file's time stands in for the change's
    // start on a running timer begins the wait anew: edits at 0 s and 1.5 s give one sync at 3.5
    // s.
    m_soon.start();
}

void SyncService::begin()
{
    const SyncConfig c = config();
    if (c.url.isEmpty())
        return;
    if (m_running) {
        // A flag and not a count: five requests during a run still make one further sync.
        m_again = true; // one more once this one ends, so the latest change goes too
        return;
    }
    // Set before the lookup, whose answer comes later, so a second begin in between doesn't start
    // another run.
    m_running = true;
    if (c.user.isEmpty()) {
        run({});
        return;
    }
    // Asked before the Secret Service, because this password is kept just when the service was
    // absent or failed to store it.
    if (m_sessionPassword) {
        run(*m_sessionPassword);
        return;
    }
    secrets().lookup(c.url, c.user, [this](std::optional<QString> password, QString error) {
        if (!password) {
            m_running = false;
            // An empty error means the lookup itself worked but found nothing, so the user is told
            // to set a password.
            m_status = error.isEmpty() ? QStringLiteral("パスワードがありません。「Sync…」で設定してください") : error;
            emit finished(false, m_status, {});
            return;
        }
        run(*password);
    });
}

void SyncService::run(const QString &password)
{
    m_run = std::make_unique<SyncRun>(m_store, m_profilePath);
    m_run->start(config(), password, [this](const SyncOutcome &o) {
        m_running = false;
        const QString when = QDateTime::currentDateTime().toString(QStringLiteral("HH:mm"));
        m_status = o.ok ? QStringLiteral("%1 に同期しました").arg(when)
                        : QStringLiteral("%1 の同期に失敗しました: %2").arg(when, o.error);
        // Independent of o.ok: a run can write the server's changes into the profile and fail at a
        // later step, and the page must be reloaded then too.
        if (o.profileChanged)
            emit profileChanged();
        emit finished(o.ok, m_status, o.notes);
        // The run object is done; it goes once its last callback returned.
        QTimer::singleShot(0, this, [this] {
            // Another run may have taken over m_run before this fires; it must not be destroyed
            // under way.
            if (!m_running)
                m_run.reset();
            if (m_again) {
                m_again = false;
                begin();
            }
        });
    });
}

void SyncService::setUp(const SyncConfig &config, const QString &password, std::function<void(const QString &)> done)
{
    // Read before the keys are removed below, since the stored password can only be cleared by its
    // old url and user.
    const SyncConfig old = this->config();
    if (config.url.isEmpty()) {
        WriteSyncConfig(m_store, {});
        std::string path = StatePath(m_profilePath);
        // Without the record, a calendar set up later is compared as at a first sync and not
        // against old values.
        std::remove(path.c_str());
        m_sessionPassword.reset();
        if (!old.user.isEmpty())
            secrets().clear(old.url, old.user, [done](QString) { done({}); });
        else
            done({});
        return;
    }
    // Goes once its answer was handled, never from inside its own callback.
    auto *client = new calendars::CalDavClient(this);
    client->setCredentials(config.user, password);
    client->calendarInfo(QUrl(config.url), [this, client, config, password, done](
                                               const calendars::DavResult &r, const calendars::DavCalendar &cal) {
        client->deleteLater();
        // The address must answer and be a calendar that takes events; until then neither settings
        // nor password have been changed.
        if (!r.ok() || !cal.events) {
            done(r.ok() ? QStringLiteral("カレンダーではありません") : r.error);
            return;
        }
        // Called last on each path, after the password is stored or kept in memory, because the
        // begin at its end needs that password at once.
        auto keep = [this, config, done] {
            if (!WriteSyncConfig(m_store, config)) {
                done(QStringLiteral("ONDREL.INI に書き込めません"));
                return;
            }
            done({});
            begin();
        };
        if (config.user.isEmpty()) {
            keep();
            return;
        }
        secrets().check([this, config, password, keep](bool available) {
            if (!available) {
                m_sessionPassword = password; // this session only; the dialog says so
                keep();
                return;
            }
            secrets().store(config.url, config.user, password,
                             QStringLiteral("Ondrel sync %1 (%2)").arg(config.user, config.url),
                             [this, password, keep](QString error) {
                // If the service is there but refuses the password, it is held for this session,
                // so the setup still goes through.
                if (!error.isEmpty())
                    m_sessionPassword = password;
                keep();
            });
        });
    });
}

} // namespace ondrel::entrysync
