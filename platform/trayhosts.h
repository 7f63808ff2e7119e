// SPDX-License-Identifier: MIT
#pragma once
// Whether the desktop has a system tray now, and when one appears: an
// XEmbed tray (the owner of _NET_SYSTEM_TRAY_S<screen>) or a
// StatusNotifierItem host (org.kde.StatusNotifierWatcher on the session bus
// with a host registered). A panel that starts after the program, or
// restarts, is seen as it comes.

#include <QObject>

namespace ondrel::platform {

class TrayHosts : public QObject {
    Q_OBJECT
public:
    explicit TrayHosts(QObject *parent = nullptr);
    ~TrayHosts() override;

    // A tray of either kind is there, as far as is known now (the bus is
    // asked without waiting: its answer may come later, as appeared()).
    bool present() const;

signals:
    // A tray came, or a new one took over from the last: a tray icon made
    // before it should be made again.
    void appeared();

private slots:
    void askBus();

private:
    void busAnswered(bool watcher, bool host);

    bool m_xembed = false;
    bool m_sni = false;
};

} // namespace ondrel::platform
