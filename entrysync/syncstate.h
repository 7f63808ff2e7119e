// SPDX-License-Identifier: MIT
#pragma once
// This machine's record of the last synced state of the entries: for each
// entry the value both sides agreed on, and the server's href and ETag of
// it then. It lives beside the profile's other state under
// $XDG_STATE_HOME/ondrel/, never in ONDREL.INI, so that a hand edit of the
// profile shows up as a change against it.

#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ondrel::entrysync {

struct SyncedEntry {
    std::string value; // the stored value (code page 932) both sides had
    std::string href;  // the event on the server
    std::string etag;  // its ETag then
    bool operator==(const SyncedEntry &) const = default;
};

struct SyncState {
    std::string url;  // the calendar this record is of; another URL starts afresh
    std::string user;
    std::map<std::string, SyncedEntry> entries;       // by UID
    std::map<std::string, std::time_t> localChanges;  // by UID: when the window changed the day since
    bool operator==(const SyncState &) const = default;
};

// The record as text (one field a line, every field hex-encoded, so any
// bytes survive); Parse gives nullopt for a text that is not one.
std::string SerializeState(const SyncState &state);
std::optional<SyncState> ParseState(std::string_view text);

// $XDG_STATE_HOME/ondrel (else $HOME/.local/state/ondrel).
std::string StateDirectory();
// The record's file for the profile at profilePath: one per profile, named
// after a hash of the path, in StateDirectory().
std::string StatePath(const std::string &profilePath);
// Where the losing versions of conflicts are appended.
std::string ConflictsPath();

// Reads the record at path; a missing or unreadable file gives an empty
// state (the next sync compares as a first one).
SyncState LoadState(const std::string &path);
// Writes it atomically (temporary file, flush, rename), the folder 0700 and
// the file 0600. False with error in words when it could not.
bool SaveState(const std::string &path, const SyncState &state, std::string &error);
// Appends text to the conflicts file (0600), flushed. False when it could not.
bool AppendConflicts(const std::string &text, std::string &error);

} // namespace ondrel::entrysync
