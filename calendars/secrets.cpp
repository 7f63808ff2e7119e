// SPDX-License-Identifier: MIT
// glib's headers first: they name struct members "signals", which Qt defines as a macro.
#include <gio/gio.h>
#include <libsecret/secret.h>

#include "calendars/secrets.h"

#include <QTimer>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace ondrel::calendars {

namespace {

const SecretSchema *schema()
{
    // Not matched by name, so items stored by secret-tool with the same attributes are found.
    static const SecretSchema s = {
        "io.github.ondrel.Ondrel.Calendar",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"url", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

QString words(GError *error)
{
    QString text = QStringLiteral("パスワードの保管場所（Secret Service）が使えません");
    if (error) {
        if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
            text = QStringLiteral("パスワードの保管場所が開けられませんでした（ロックされています）");
        g_error_free(error);
    }
    return text;
}

bool sessionBusNamed()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    return g_file_test((std::string(runtime) + "/bus").c_str(), G_FILE_TEST_EXISTS);
}

bool secretServiceOnBus()
{
    GError *error = nullptr;
    // libsecret keeps the bus and the service it found; a new check looks again.
    secret_service_disconnect();
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    // The shared connection would end the whole program when the bus goes away.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    bool found = false;
    GVariant *owned = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE,
        3000, nullptr, &error);
    if (owned) {
        gboolean b = FALSE;
        g_variant_get(owned, "(b)", &b);
        found = b;
        g_variant_unref(owned);
    }
    g_clear_error(&error);
    if (!found) {
        GVariant *names = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 3000,
            nullptr, &error);
        if (names) {
            GVariantIter *iter = nullptr;
            g_variant_get(names, "(as)", &iter);
            const gchar *name = nullptr;
            while (g_variant_iter_next(iter, "&s", &name))
                found = found || g_strcmp0(name, "org.freedesktop.secrets") == 0;
            g_variant_iter_free(iter);
            g_variant_unref(names);
        }
        g_clear_error(&error);
    }
    g_object_unref(bus);
    return found;
}

} // namespace

// One thread that makes the blocking libsecret calls in turn. It outlives
// the store when a call hangs: the store then only stops listening.
struct SecretStore::Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    QObject *receiver = nullptr; // nulled by the store's destructor, under mutex
    bool stopping = false;

    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !jobs.empty(); });
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    // Runs f on the receiver's thread, unless the store is gone by then.
    void post(std::function<void()> f)
    {
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
    }
};

SecretStore::SecretStore(int timeoutMs, QObject *parent)
    : QObject(parent), m_worker(std::make_shared<Worker>()), m_timeoutMs(timeoutMs)
{
    m_worker->receiver = this;
    std::thread([w = m_worker] { w->loop(); }).detach();
}

SecretStore::~SecretStore()
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->receiver = nullptr;
    m_worker->stopping = true;
    m_worker->jobs.clear();
    m_worker->wake.notify_all();
}

template <typename Result>
void SecretStore::run(std::function<Result()> work, Result onTimeout, std::function<void(Result)> done)
{
    auto answered = std::make_shared<bool>(false);
    auto finish = std::make_shared<std::function<void(Result)>>(std::move(done));
    auto *timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [answered, finish, onTimeout, timer] {
        timer->deleteLater();
        if (*answered)
            return;
        *answered = true;
        (*finish)(onTimeout);
    });
    timer->start(m_timeoutMs);
    std::weak_ptr<Worker> weak = m_worker;
    std::lock_guard lock(m_worker->mutex);
    m_worker->jobs.push_back([weak, work = std::move(work), answered, finish] {
        Result r = work();
        if (auto w = weak.lock())
            w->post([answered, finish, r] {
                if (*answered)
                    return;
                *answered = true;
                (*finish)(r);
            });
    });
    m_worker->wake.notify_one();
}

void SecretStore::check(std::function<void(bool)> done)
{
    if (m_available) {
        QTimer::singleShot(0, this, [done, a = *m_available] { done(a); });
        return;
    }
    m_waiting.push_back(std::move(done));
    if (m_checking)
        return;
    m_checking = true;
    const auto answer = [this](bool available) {
        m_available = available;
        m_checking = false;
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto &f : waiting)
            f(available);
    };
    if (!sessionBusNamed()) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    run<bool>([] { return secretServiceOnBus(); }, false, answer);
}

void SecretStore::lookup(const QString &url, const QString &user,
                         std::function<void(std::optional<QString>, QString)> done)
{
    using Answer = std::pair<std::optional<QString>, QString>;
    const QByteArray u = url.toUtf8(), n = user.toUtf8();
    run<Answer>(
        [u, n]() -> Answer {
            GError *error = nullptr;
            gchar *pw = secret_password_lookup_sync(schema(), nullptr, &error, "application", "ondrel",
                                                    "url", u.constData(), "user", n.constData(), nullptr);
            if (error)
                return {std::nullopt, words(error)};
            if (!pw)
                return {std::nullopt, QString()};
            QString password = QString::fromUtf8(pw);
            secret_password_free(pw);
            return {password, QString()};
        },
        Answer{std::nullopt, QStringLiteral("パスワードの保管場所（Secret Service）が応答しません")},
        [done](Answer a) { done(a.first, a.second); });
}

void SecretStore::store(const QString &url, const QString &user, const QString &password,
                        const QString &label, std::function<void(QString)> done)
{
    const QByteArray u = url.toUtf8(), n = user.toUtf8(), p = password.toUtf8(), l = label.toUtf8();
    run<QString>(
        [u, n, p, l]() -> QString {
            GError *error = nullptr;
            const gboolean ok = secret_password_store_sync(
                schema(), SECRET_COLLECTION_DEFAULT, l.constData(), p.constData(), nullptr, &error,
                "application", "ondrel", "url", u.constData(), "user", n.constData(), nullptr);
            if (!ok || error)
                return words(error);
            return QString();
        },
        QStringLiteral("パスワードの保管場所（Secret Service）が応答しません"), std::move(done));
}

void SecretStore::clear(const QString &url, const QString &user, std::function<void(QString)> done)
{
    const QByteArray u = url.toUtf8(), n = user.toUtf8();
    run<QString>(
        [u, n]() -> QString {
            GError *error = nullptr;
            secret_password_clear_sync(schema(), nullptr, &error, "application", "ondrel", "url",
                                       u.constData(), "user", n.constData(), nullptr);
            if (error)
                return words(error);
            return QString();
        },
        QStringLiteral("パスワードの保管場所（Secret Service）が応答しません"), std::move(done));
}

} // namespace ondrel::calendars
