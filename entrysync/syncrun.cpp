// SPDX-License-Identifier: MIT
#include "entrysync/syncrun.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>

#include "calendars/caldavclient.h"
#include "core/sjis.h"
#include "entrysync/entry.h"
#include "entrysync/syncengine.h"
#include "entrysync/syncstate.h"

namespace ondrel::entrysync {

namespace {

// Runs one sync from listing to outcome as a chain of callbacks on one shared Job. start checks
// the address, round lists the calendar and makes a plan, listed keeps the losing versions and
// writes profile and record, and nextStep sends the PUTs and DELETEs one by one, recording those
// the server took. A 412 marks the Job, so that once the steps are through control goes back to
// round for a fresh plan. Errors on the way end in finish, which hands over the counts gathered so
// far.
constexpr int kMaxRounds = 3; // a 412 plans again; a server that keeps changing is left for the next sync

QString fromBytes(const std::string &s) { return QString::fromStdString(s); }

// Tests stop the program here, as a kill would, after this many PUTs the
// server took and before the record of the last of them is written.
int exitAfterPuts()
{
    // Unset or empty gives -1, which the count of PUTs, compared after its increment and so at
    // least 1, doesn't reach.
    const char *v = std::getenv("ONDREL_TEST_EXIT_AFTER_PUTS");
    return v && *v ? std::atoi(v) : -1;
}

} // namespace

// The state of one run, kept alive by the callbacks that hold its shared_ptr. plan and step are
// replaced in every round, while outcome and puts add up over all of them.
struct SyncRun::Job {
    SyncConfig config;
    QUrl collection;
    std::function<void(const SyncOutcome &)> done;
    int round = 0;
    SyncPlan plan;
    std::size_t step = 0; // puts first, then deletes
    bool again = false;   // a 412: list and plan once more
    SyncOutcome outcome;
    int puts = 0;
};

// The profile holds code page 932 and the config UTF-8, so both values are converted. A missing
// key falls back to "", and an empty url means that no sync is set up.
SyncConfig ReadSyncConfig(core::ProfileStore &store)
{
    SyncConfig c;
    c.url = fromBytes(core::sjis::toUtf8(store.getString(kSyncSection, kSyncUrlKey, "")));
    c.user = fromBytes(core::sjis::toUtf8(store.getString(kSyncSection, kSyncUserKey, "")));
    return c;
}

bool WriteSyncConfig(core::ProfileStore &store, const SyncConfig &config)
{
    if (config.url.isEmpty())
        return store.writeMany({{kSyncSection, kSyncUrlKey, std::nullopt}, {kSyncSection, kSyncUserKey, std::nullopt}});
    return store.writeMany({{kSyncSection, kSyncUrlKey, core::sjis::fromUtf8(config.url.toStdString())},
                            {kSyncSection, kSyncUserKey, core::sjis::fromUtf8(config.user.toStdString())}});
}

SyncRun::SyncRun(core::ProfileStore &store, std::string profilePath, QObject *parent)
    : QObject(parent), m_store(store), m_profilePath(std::move(profilePath)),
      m_client(std::make_unique<calendars::CalDavClient>())
{
}

SyncRun::~SyncRun() = default;

void SyncRun::start(const SyncConfig &config, const QString &password,
                    std::function<void(const SyncOutcome &)> done)
{
    auto job = std::make_shared<Job>();
    job->config = config;
    job->done = std::move(done);
    QString path = config.url;
    // The slash makes "/cal" and "/cal/" the same calendar to the record's url check in round, and
    // PlanSync needs it to place new events in the collection.
    if (!path.endsWith(u'/'))
        path += u'/';
    job->collection = QUrl(path);
    if (!job->collection.isValid() || !job->collection.scheme().startsWith(u"http")) {
        finish(job, QStringLiteral("同期先のアドレスが正しくありません"));
        return;
    }
    m_client->setCredentials(config.user, password);
    round(job);
}

void SyncRun::round(std::shared_ptr<Job> job)
{
    ++job->round;
    // Cleared here so that only a 412 of this round's own steps can ask for another one.
    job->again = false;
    m_client->calendarQuery(job->collection, {}, {},
                            [this, job](const calendars::DavResult &r, const QList<calendars::DavObject> &objects) {
        if (!r.ok()) {
            finish(job, r.error);
            return;
        }
        SyncInput in;
        for (const calendars::DavObject &o : objects) {
            const std::string body = o.data.toStdString();
            const std::string uid = EventUid(body);
            uint16_t m = 0, d = 0;
            if (!ParseEntryUid(uid, m, d) || in.remote.count(uid))
                continue; // not an entry (or a second copy of one): not ours to touch
            in.remote[uid] = ReadRemoteEvent(uid, o.url.toString().toStdString(), o.etag.toStdString(), body);
        }
        std::vector<std::string> bad;
        // The profile is read after the server has answered, so an entry edited while the query
        // was under way is part of this plan.
        in.local = ReadEntries(m_store, &bad);
        for (const std::string &md : bad) {
            // Unreadable days come as month/day text: "2/29" is split into 2 and 29 and becomes
            // the same UID the other maps use, so the plan can leave that day alone.
            const auto slash = md.find('/');
            in.unreadable.insert(EntryUid(uint16_t(std::stoi(md.substr(0, slash))),
                                          uint16_t(std::stoi(md.substr(slash + 1)))));
        }
        struct stat st {};
        in.now = std::time(nullptr);
        // If the file's time can't be had, the present stands in as the latest moment a hand edit
        // can have happened.
        in.localTime = stat(m_profilePath.c_str(), &st) == 0 ? st.st_mtime : in.now;
        in.state = LoadState(StatePath(m_profilePath));
        const std::string url = job->collection.toString().toStdString();
        if (in.state.url != url || in.state.user != job->config.user.toStdString()) {
            // Another calendar: nothing of the old record holds for it.
            SyncState fresh;
            fresh.url = url;
            fresh.user = job->config.user.toStdString();
            // The times of local edits belong to the profile and not to a calendar, so they
            // outlive a change of server or user.
            fresh.localChanges = in.state.localChanges;
            in.state = std::move(fresh);
        }
        in.collection = url;
        job->plan = PlanSync(in);
        listed(job);
    });
}

void SyncRun::listed(std::shared_ptr<Job> job)
{
    SyncPlan &plan = job->plan;
    std::string error;
    // The losing versions first: whatever happens next, they are kept.
    std::string losers;
    for (const Conflict &c : plan.conflicts)
        losers += c.loser;
    // A failure here ends the run before the profile is touched or anything is sent, so no version
    // is overwritten without its copy.
    if (!losers.empty() && !AppendConflicts(losers, error)) {
        finish(job, QStringLiteral("競合した内容を保存できません: ") + fromBytes(error));
        return;
    }
    job->outcome.conflicts += int(plan.conflicts.size());
    // A second round can bring up the same note again; it is shown once.
    for (const std::string &n : plan.notes)
        if (!job->outcome.notes.contains(fromBytes(n)))
            job->outcome.notes << fromBytes(n);
    if (!plan.profileWrites.empty()) {
        // The profile goes before the record. After a kill between the two, the next sync finds
        // the same value on both sides and has just the record to bring up to date.
        if (!m_store.writeMany(plan.profileWrites)) {
            finish(job, QStringLiteral("ONDREL.INI に書き込めません"));
            return;
        }
        job->outcome.profileChanged = true;
        job->outcome.received += int(plan.profileWrites.size());
    }
    if (!SaveState(StatePath(m_profilePath), plan.state, error)) {
        finish(job, QStringLiteral("同期の記録を書き込めません: ") + fromBytes(error));
        return;
    }
    job->step = 0;
    nextStep(job);
}

// Sends one request and returns; the answer's callback calls this again. With 2 puts and 1 delete,
// steps 0 and 1 are the puts, step 2 is deletes[0], and step 3 ends the round.
void SyncRun::nextStep(std::shared_ptr<Job> job)
{
    SyncPlan &plan = job->plan;
    const std::size_t puts = plan.puts.size();
    if (job->step >= puts + plan.deletes.size()) {
        // A 412 in round 1 or 2 leads to a new listing; in round 3 the run ends with a message
        // instead.
        if (job->again && job->round < kMaxRounds) {
            round(job);
            return;
        }
        finish(job, job->again ? QStringLiteral("サーバーで変更が続いているため、次の同期で続けます") : QString());
        return;
    }
    // Moved on before the answer comes, so after a 412 the next call goes to the following step
    // and doesn't repeat this one.
    const std::size_t i = job->step++;
    // On failure this has already called finish, so a caller that gets false must not go on to the
    // next step.
    auto save = [this, job] {
        std::string error;
        if (!SaveState(StatePath(m_profilePath), job->plan.state, error)) {
            finish(job, QStringLiteral("同期の記録を書き込めません: ") + fromBytes(error));
            return false;
        }
        return true;
    };
    if (i < puts) {
        const PutStep put = plan.puts[i];
        m_client->put(QUrl(fromBytes(put.href)), QByteArray::fromStdString(put.body),
                      QByteArray::fromStdString(put.ifMatch), [this, job, put, save](const calendars::DavResult &r) {
            if (r.status == 412) {
                job->again = true; // changed on the server meanwhile: the next round compares again
                nextStep(job);
                return;
            }
            if (!r.ok()) {
                finish(job, r.error);
                return;
            }
            if (++job->puts == exitAfterPuts())
                _exit(9);
            // The server's new ETag is recorded and saved before the next request goes out, so a
            // kill leaves at most one accepted step unrecorded.
            RecordPut(job->plan.state, put, r.etag.toStdString());
            ++job->outcome.sent;
            if (save())
                nextStep(job);
        });
        return;
    }
    const DeleteStep del = plan.deletes[i - puts];
    m_client->remove(QUrl(fromBytes(del.href)), QByteArray::fromStdString(del.ifMatch),
                     [this, job, del, save](const calendars::DavResult &r) {
        if (r.status == 412) {
            job->again = true;
            nextStep(job);
            return;
        }
        if (!r.ok() && r.status != 404 && r.status != 410) {
            finish(job, r.error);
            return;
        }
        RecordDelete(job->plan.state, del); // gone already counts as done
        ++job->outcome.removed;
        if (save())
            nextStep(job);
    });
}

// An empty error means success. done is moved out and cleared before the call, so a second finish
// on the same Job reports nothing.
void SyncRun::finish(std::shared_ptr<Job> job, QString error)
{
    job->outcome.ok = error.isEmpty();
    job->outcome.error = std::move(error);
    if (auto done = std::move(job->done)) {
        job->done = nullptr;
        done(job->outcome);
    }
}

} // namespace ondrel::entrysync
