// SPDX-License-Identifier: MIT
#include "platform/trayhosts.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

#include "platform/x11.h"

namespace ondrel::platform {

namespace {

const char kWatcher[] = "org.kde.StatusNotifierWatcher";
const char kWatcherPath[] = "/StatusNotifierWatcher";
constexpr int kAnswerMs = 2000;

// A session bus that is there to be had: without an address libdbus would
// try to start one (autolaunch), which is no business of a calendar's.
bool sessionBusConfigured()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

} // namespace

TrayHosts::TrayHosts(QObject *parent) : QObject(parent)
{
    if (X11 *x = X11::instance(); x && x->available()) {
        m_xembed = x->trayManager();
        connect(x, &X11::trayManagerChanged, this, [this](bool present) {
            m_xembed = present;
            // Emitted even if m_xembed was already true, so one tray manager replacing another is
            // announced too.
            if (present)
                emit appeared();
        });
    }
    if (!sessionBusConfigured())
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto *watcher = new QDBusServiceWatcher(QString::fromLatin1(kWatcher), bus,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // An empty new owner means the name left the bus. Clearing the flag also lets
                // busAnswered announce the next host.
                if (newOwner.isEmpty())
                    m_sni = false;
                else
                    askBus(); // a watcher came: is a host registered with it?
            });
    // A panel registers its host with the watcher after the watcher is up.
    bus.connect(QString::fromLatin1(kWatcher), QString::fromLatin1(kWatcherPath), QString::fromLatin1(kWatcher),
                QStringLiteral("StatusNotifierHostRegistered"), this, SLOT(askBus()));
    // The subscriptions report only later changes, so a host registered earlier is found by
    // asking. Asking after subscribing leaves no gap between the two.
    askBus();
}

TrayHosts::~TrayHosts() = default;

bool TrayHosts::present() const
{
    return m_xembed || m_sni;
}

void TrayHosts::askBus()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kWatcher),
                                                      QString::fromLatin1(kWatcherPath),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QString::fromLatin1(kWatcher) << QStringLiteral("IsStatusNotifierHostRegistered");
    // Bounded well below libdbus's 25 s: a bus that stopped answering is no tray.
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(get, kAnswerMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *w;
        if (reply.isError()) {
            busAnswered(false, false);
            return;
        }
        busAnswered(true, reply.value().variant().toBool());
    });
}

void TrayHosts::busAnswered(bool watcher, bool host)
{
    // Only a change from false to true is announced: a second host registering gives true again
    // and emits nothing.
    const bool was = m_sni;
    m_sni = watcher && host;
    if (m_sni && !was)
        emit appeared();
}

} // namespace ondrel::platform
