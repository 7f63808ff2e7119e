// SPDX-License-Identifier: MIT
#include "entrysync/syncengine.h"

#include "core/schedule.h"
#include "core/settings.h"

namespace ondrel::entrysync {

namespace {

// Works out a three-way sync between the profile's entries, the server's events and the record of
// the last sync, changing none of them while planning. ReadRemoteEvent turns a fetched body into
// an entry or a refusal, and PlanSync compares both sides with the record day by day and returns
// profile writes, puts, deletes, conflicts and the next state. Days to be put or deleted keep
// their old record in that state until RecordPut or RecordDelete is called, so a step that never
// completes still shows as a local change on the next run.
std::string dayOf(const std::string &uid)
{
    uint16_t m = 0, d = 0;
    return ParseEntryUid(uid, m, d) ? DayName(m, d) : uid;
}

// uid must be one that ParseEntryUid accepts, as the result isn't checked here; PlanSync passes
// over other UIDs before it gets this far. A value of nullopt stands for a day removed on the
// server.
core::ProfileWrite writeOf(const std::string &uid, const std::optional<std::string> &value)
{
    uint16_t m = 0, d = 0;
    ParseEntryUid(uid, m, d);
    return {core::MonthSection(m), core::IntText(d), value};
}

} // namespace

// Sets either entry or refused, never both; PlanSync reads the entry only when it is there and
// quotes refused otherwise.
RemoteEvent ReadRemoteEvent(const std::string &uid, std::string href, std::string etag, std::string body)
{
    RemoteEvent r{std::move(href), std::move(etag), std::move(body), std::nullopt, {}};
    uint16_t m = 0, d = 0;
    ParseEntryUid(uid, m, d);
    const ReadResult read = ReadCalendar(r.body);
    if (!read.ok) {
        r.refused = read.error;
        return r;
    }
    for (const EventEntry &e : read.entries) {
        if (e.uid != uid)
            continue;
        // The UID fixes the day, so an event with another date would be stored under a day its UID
        // doesn't name.
        if (e.entry.month != m || e.entry.day != d) {
            r.refused = "moved to another day on the server";
            return r;
        }
        r.entry = e;
        return r;
    }
    for (const SkippedEvent &s : read.skipped) {
        r.refused = s.reason;
        return r;
    }
    r.refused = "no event";
    return r;
}

SyncPlan PlanSync(const SyncInput &in)
{
    SyncPlan plan;
    plan.state = in.state;
    plan.state.localChanges.clear();

    std::map<std::string, const Entry *> local;
    for (const Entry &e : in.local)
        local[EntryUid(e.month, e.day)] = &e;
    // The union of both sides and the record, so a day missing from one of them is still visited;
    // that is how removals are noticed.
    std::set<std::string> uids;
    for (const auto &[uid, e] : local)
        uids.insert(uid);
    for (const auto &[uid, r] : in.remote)
        uids.insert(uid);
    for (const auto &[uid, s] : in.state.entries)
        uids.insert(uid);

    for (const std::string &uid : uids) {
        if (in.unreadable.count(uid)) {
            plan.notes.push_back(dayOf(uid) + ": 記録の形が読めないため同期しませんでした");
            continue;
        }
        uint16_t month = 0, day = 0;
        if (!ParseEntryUid(uid, month, day))
            continue;
        const auto li = local.find(uid);
        const Entry *l = li == local.end() ? nullptr : li->second;
        const auto ri = in.remote.find(uid);
        const RemoteEvent *r = ri == in.remote.end() ? nullptr : &ri->second;
        const auto bi = in.state.entries.find(uid);
        const SyncedEntry *b = bi == in.state.entries.end() ? nullptr : &bi->second;

        const std::string lv = l ? StoredValue(*l) : std::string();
        if (r && !r->entry) {
            // Ours by its UID but not an entry any more: left as it is, and said.
            plan.notes.push_back(dayOf(uid) + ": サーバーの予定を記録にできません（" + r->refused + "）");
            continue;
        }
        const std::string rv = r ? StoredValue(r->entry->entry) : std::string();
        const bool localChanged = b ? (!l || lv != b->value) : l != nullptr;
        // Without a record, being there at all counts as a change. An empty recorded etag can't
        // show that the event stayed the same, so it counts as changed too.
        const bool remoteChanged = b ? (!r || r->etag != b->etag || b->etag.empty()) : r != nullptr;
        // The collection is joined to the file name without a separator, so it must bring its own
        // trailing slash.
        const std::string href = r ? r->href : b ? b->href : in.collection + uid + ".ics";
        const auto changedAt = in.state.localChanges.find(uid);
        const std::time_t localTime = changedAt != in.state.localChanges.end() ? changedAt->second : in.localTime;

        // Needs a local entry. An empty ifMatch means there is no server version to match.
        auto put = [&](const std::string &ifMatch) {
            plan.puts.push_back({uid, href, ifMatch,
                                 CalendarText(EventText(*l, in.now, localTime)), lv});
            if (changedAt != in.state.localChanges.end())
                plan.state.localChanges[uid] = changedAt->second;
        };
        // Needs a server event. If only its etag differs, the profile isn't written and just the
        // record is renewed.
        auto take = [&] {
            if (!l || lv != rv)
                plan.profileWrites.push_back(writeOf(uid, rv));
            plan.state.entries[uid] = {rv, r->href, r->etag};
        };

        if (!localChanged && !remoteChanged)
            continue;
        if (localChanged && !remoteChanged) {
            if (l) {
                put(r ? r->etag : std::string());
            } else if (r) {
                plan.deletes.push_back({uid, r->href, r->etag});
                if (changedAt != in.state.localChanges.end())
                    plan.state.localChanges[uid] = changedAt->second;
            } else {
                plan.state.entries.erase(uid);
            }
            continue;
        }
        if (!localChanged) {
            if (r) {
                take();
            } else {
                if (l)
                    plan.profileWrites.push_back(writeOf(uid, std::nullopt));
                plan.state.entries.erase(uid);
            }
            continue;
        }
        // Both sides changed.
        if (!l && !r) {
            plan.state.entries.erase(uid);
        } else if (!l) {
            take(); // removed here, changed there: the change wins
        } else if (!r) {
            put(std::string()); // changed here, removed there
        } else if (lv == rv) {
            plan.state.entries[uid] = {rv, r->href, r->etag}; // the same change on both, or our own PUT unrecorded
        } else {
            // The later change wins and a tie goes to the server: 200 there against 200 here keeps
            // the server's entry. An event with no time of its own reads as 0 and loses to any
            // positive local time.
            const bool serverWins = r->entry->modified >= localTime;
            Conflict c{uid, month, day, serverWins, {}};
            if (serverWins) {
                c.loser = CalendarText(EventText(*l, in.now, localTime));
                take();
            } else {
                c.loser = r->body;
                // The etag just read goes along, not the recorded one, because this put replaces
                // the version that was compared.
                put(r->etag);
            }
            plan.notes.push_back(dayOf(uid) + ": 両方で変更されていたため"
                                 + (serverWins ? std::string("サーバーの内容") : std::string("この端末の内容"))
                                 + "を残しました。もう一方は conflicts.ics にあります");
            plan.conflicts.push_back(std::move(c));
        }
    }
    return plan;
}

// Makes the sent value the new base, so the next plan sees a local change only if the entry is
// edited again. With an empty etag the next plan takes the server side as changed.
void RecordPut(SyncState &state, const PutStep &put, const std::string &etag)
{
    state.entries[put.uid] = {put.value, put.href, etag};
    state.localChanges.erase(put.uid);
}

// Call once the event is gone from the server. With the record dropped, a later entry on this day
// counts as new.
void RecordDelete(SyncState &state, const DeleteStep &del)
{
    state.entries.erase(del.uid);
    state.localChanges.erase(del.uid);
}

} // namespace ondrel::entrysync
