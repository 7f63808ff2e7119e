// SPDX-License-Identifier: MIT
#pragma once
// The sources as the profile keeps them: sections Calendar1 ... Calendar16,
// keys Name, Url, Kind ("ics" or "caldav"), User, Color (#RRGGBB), Enabled
// (1/0), Refresh (minutes), and for an account its calendars as Calendars
// (a count) and CalN{Href,Name,Color,Enabled}. Texts here are UTF-8; the
// profile holds them in code page 932 like every other text of it. Never a
// password: those live in the Secret Service.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/profilestore.h"

namespace ondrel::calendars {

inline constexpr int kMaxSources = 16;
inline constexpr int kMaxAccountCalendars = 64;
inline constexpr int kDefaultRefreshMinutes = 15;

struct AccountCalendar {
    std::string href, name;
    std::optional<uint32_t> rgb; // the server's calendar-color, else the source's
    bool enabled = true;
};

struct SourceConfig {
    int number = 0;           // N of CalendarN
    std::string name, url, kind = "ics", user;
    uint32_t rgb = 0x3070c0;
    bool enabled = true;
    int refreshMinutes = kDefaultRefreshMinutes;
    std::vector<AccountCalendar> calendars;
    // The calendar the profile's own entries are synced with ([Sync] Url):
    // its entry events (UID ondrel-MMDD) are those entries, not shown again.
    std::string entriesCalendar;

    bool caldav() const { return kind == "caldav"; }
};

// The sources with a Url, in the order of their numbers.
std::vector<SourceConfig> ReadSources(core::ProfileStore &store);

// Writes every key of source's section in one change. A name or calendar
// name the code page lacks is stored with '?' in place of what it lacks.
// Returns false when the profile could not be written.
bool WriteSource(core::ProfileStore &store, const SourceConfig &source);

// Removes section CalendarN, its header line included.
bool RemoveSource(core::ProfileStore &store, int number);

// The lowest N of CalendarN not in use, or 0 when all sixteen are.
int FreeSourceNumber(const std::vector<SourceConfig> &sources);

// "#RRGGBB" and back; nullopt for anything else.
std::optional<uint32_t> ParseColor(const std::string &text);
std::string FormatColor(uint32_t rgb);

// A colour for the n-th source when none is given.
uint32_t DefaultColor(int number);

} // namespace ondrel::calendars
