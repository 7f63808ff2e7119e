// SPDX-License-Identifier: MIT
#pragma once
// Passwords in the desktop's Secret Service (libsecret), under the
// attributes application=ondrel, url=URL, user=USER, so that
//   secret-tool store --label=... application ondrel url URL user USER
// stores one too. Every call returns at once: the Secret Service is asked on
// a thread of its own and the answer comes back on the caller's thread, or a
// failure when it takes longer than the timeout. Whether there is a Secret
// Service at all is told by the session bus (the name
// org.freedesktop.secrets owned or activatable), also off the caller's
// thread and bounded.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace ondrel::calendars {

class SecretStore : public QObject {
    Q_OBJECT
public:
    explicit SecretStore(int timeoutMs = 10000, QObject *parent = nullptr);
    ~SecretStore() override;

    // done(true) when a Secret Service answers on the session bus. Asked
    // once; later calls get the same answer.
    void check(std::function<void(bool available)> done);
    // The last answer of check(), nullopt before it came.
    std::optional<bool> available() const { return m_available; }

    // done(password) when one is stored; done(nullopt, error) when none is
    // (error empty) or the service failed (error in words).
    void lookup(const QString &url, const QString &user,
                std::function<void(std::optional<QString> password, QString error)> done);
    // Stores (or replaces) the password; done(error), empty on success.
    void store(const QString &url, const QString &user, const QString &password, const QString &label,
               std::function<void(QString error)> done);
    // Removes it; done(error), empty on success or when there was none.
    void clear(const QString &url, const QString &user, std::function<void(QString error)> done);

private:
    struct Worker;
    template <typename Result>
    void run(std::function<Result()> work, Result onTimeout, std::function<void(Result)> done);

    std::shared_ptr<Worker> m_worker;
    int m_timeoutMs;
    std::optional<bool> m_available;
    bool m_checking = false;
    std::vector<std::function<void(bool)>> m_waiting;
};

} // namespace ondrel::calendars
