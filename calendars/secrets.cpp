// SPDX-License-Identifier: MIT
#include "calendars/secrets.h"

#include "calendars/netmodule.h"

#include <QFileInfo>
#include <QTimer>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>

namespace ondrel::calendars {

namespace {

// Asks the desktop's password service on a worker thread and brings the answers back to the thread
// that owns the store. lookup, store and clear give run a piece of blocking work and an answer for
// the timeout; the worker takes queued jobs in turn and posts each result back through the event
// loop. Whichever comes first, result or timeout, reaches the callback, and the other is dropped.
// check goes the same way once a session bus is named, and keeps its answer for later calls.
bool sessionBusNamed()
{
    const char *address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || !*runtime)
        return false;
    // With XDG_RUNTIME_DIR=/run/user/1000 and no bus address set, the test is whether
    // /run/user/1000/bus exists.
    return QFileInfo::exists(QString::fromLocal8Bit(runtime) + QStringLiteral("/bus"));
}

// The module's answer, or its failure to load in words.
const NetModule *net(QString *why)
{
    const NetModule *m = LoadNetModule(why);
    if (!m && why)
        *why = QStringLiteral("パスワードの保管場所（Secret Service）が使えません（%1）").arg(*why);
    return m;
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
                // Empty here means stopping was set, since the wait ends for no other reason
                // without a job.
                if (jobs.empty())
                    return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // The lock is released before the call, so run and the destructor need not wait for a
            // hanging service.
            job();
        }
    }

    // Runs f on the receiver's thread, unless the store is gone by then.
    void post(std::function<void()> f)
    {
        // The lock is held across the posting: the destructor needs it to clear receiver, so the
        // store can't go away between the test and invokeMethod.
        std::lock_guard lock(mutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
    }
};

SecretStore::SecretStore(int timeoutMs, QObject *parent)
    : QObject(parent), m_worker(std::make_shared<Worker>()), m_timeoutMs(timeoutMs)
{
    m_worker->receiver = this;
    // Detached, as joining would make the destructor wait for a hanging call; the thread's own
    // pointer keeps the Worker alive until loop returns.
    std::thread([w = m_worker] { w->loop(); }).detach();
}

SecretStore::~SecretStore()
{
    std::lock_guard lock(m_worker->mutex);
    m_worker->receiver = nullptr;
    m_worker->stopping = true;
    // Waiting jobs are dropped unrun; loop ends once a job already running returns.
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
    // The clock starts at queueing, so time spent behind other jobs counts. It ends the waiting,
    // not the work: a store reported as unanswered may still be carried out later.
    timer->start(m_timeoutMs);
    // A strong pointer in the job would let the Worker's own queue keep the Worker alive.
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
        // Answered through the event loop, so done never runs inside check itself.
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
        // Moved out before the calls, as a callback may call check again; m_available is set by
        // then, so it gets the kept answer.
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto &f : waiting)
            f(available);
    };
    if (!sessionBusNamed()) {
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    // A timeout gives false too, and that is kept as the answer for the store's life.
    run<bool>(
        [] {
            const NetModule *m = net(nullptr);
            return m && m->secretServiceOnBus();
        },
        false, answer);
}

void SecretStore::lookup(const QString &url, const QString &user,
                         std::function<void(std::optional<QString>, QString)> done)
{
    using Answer = std::pair<std::optional<QString>, QString>;
    // Copied out on the caller's thread; the work holds no pointer to the store and may outlast
    // it.
    const QByteArray u = url.toUtf8(), n = user.toUtf8();
    run<Answer>(
        [u, n]() -> Answer {
            QString why;
            const NetModule *m = net(&why);
            if (!m)
                return {std::nullopt, why};
            const SecretAnswer a = m->lookupSecret(u, n);
            return {a.password, a.error};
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
            QString why;
            const NetModule *m = net(&why);
            return m ? m->storeSecret(u, n, p, l) : why;
        },
        QStringLiteral("パスワードの保管場所（Secret Service）が応答しません"), std::move(done));
}

void SecretStore::clear(const QString &url, const QString &user, std::function<void(QString)> done)
{
    const QByteArray u = url.toUtf8(), n = user.toUtf8();
    run<QString>(
        [u, n]() -> QString {
            QString why;
            const NetModule *m = net(&why);
            return m ? m->clearSecret(u, n) : why;
        },
        QStringLiteral("パスワードの保管場所（Secret Service）が応答しません"), std::move(done));
}

} // namespace ondrel::calendars
