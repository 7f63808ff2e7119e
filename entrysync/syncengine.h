// SPDX-License-Identifier: MIT
#pragma once
// The decisions of a sync, as plain data: the profile's entries, the
// server's events and the record of the last synced state go in; what to
// send, what to delete, what to write into the profile and which versions
// lose a conflict come out. No network, no files: the runner carries the
// plan out, and records a step only after the server said yes, so a kill
// in between repeats the step at the next sync instead of losing or
// doubling it.
//
// Per entry (UID ondrel-MMDD), with the record's value as the base:
// - changed here only: PUT (If-Match the ETag last seen, If-None-Match: *
//   for a new one); removed here only: DELETE (If-Match);
// - changed on the server only: into the profile; removed there: out of it;
// - both changed to the same: nothing but the record;
// - both changed otherwise: the later change wins (the server's
//   LAST-MODIFIED against the time of our change), the loser goes to the
//   conflicts file; a removal against a change: the change wins.

#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/profilestore.h"
#include "entrysync/entryical.h"
#include "entrysync/syncstate.h"

namespace ondrel::entrysync {

// One event of the calendar whose UID is an entry's.
struct RemoteEvent {
    std::string href;
    std::string etag;
    std::string body;                 // the calendar object as the server gave it
    std::optional<EventEntry> entry;  // nullopt: it can't be an entry (why in refused)
    std::string refused;
};

// Reads a calendar object's body into a RemoteEvent for uid's day.
RemoteEvent ReadRemoteEvent(const std::string &uid, std::string href, std::string etag, std::string body);

struct SyncInput {
    std::vector<Entry> local;              // the profile's entries now
    std::set<std::string> unreadable;      // UIDs of days whose stored value can't be read: left alone
    std::time_t localTime = 0;             // the profile file's time: when a hand edit happened at the latest
    std::map<std::string, RemoteEvent> remote; // by UID, entries' events only
    SyncState state;                       // the record of the last sync of this calendar
    std::string collection;                // the calendar's URL path, ending in '/': where new events go
    std::time_t now = 0;
};

struct PutStep {
    std::string uid, href;
    std::string ifMatch;    // empty: If-None-Match: *
    std::string body;       // the VCALENDAR to send
    std::string value;      // the entry's stored value, for the record
};

struct DeleteStep {
    std::string uid, href, ifMatch;
};

struct Conflict {
    std::string uid;
    uint16_t month = 0, day = 0;
    bool serverWon = false;
    std::string loser; // the losing version as a VCALENDAR
};

struct SyncPlan {
    std::vector<PutStep> puts;
    std::vector<DeleteStep> deletes;
    std::vector<core::ProfileWrite> profileWrites; // the server's changes, one write
    std::vector<Conflict> conflicts;
    SyncState state;               // the record once the profile writes are made; puts and deletes add theirs
    std::vector<std::string> notes; // things the user is told, one line each (Japanese)
};

SyncPlan PlanSync(const SyncInput &input);

// The record after a PUT the server took, with the ETag it answered (empty
// when it gave none: the next sync then compares the values and settles).
void RecordPut(SyncState &state, const PutStep &put, const std::string &etag);
void RecordDelete(SyncState &state, const DeleteStep &del);

} // namespace ondrel::entrysync
