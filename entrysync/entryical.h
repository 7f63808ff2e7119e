// SPDX-License-Identifier: MIT
#pragma once
// An entry as an iCalendar event, and back.
//
// One entry is one VEVENT: UID ondrel-MMDD, DTSTART;VALUE=DATE:2000MMDD
// with RRULE:FREQ=YEARLY (2000 is a leap year, so 29 February recurs in leap
// years only), SUMMARY the comment (empty: 祝日 or マーク by the flags, with
// X-ONDREL-COMMENT keeping a comment the summary can't: none, or blanks
// at an end, which readers trim), CATEGORIES 祝日 and
// マーク for the two flags, X-ONDREL-FLAGS with the exact flag byte,
// TRANSP:TRANSPARENT, DTSTAMP and LAST-MODIFIED. Written UTF-8, CRLF, lines
// folded at 75 octets between characters.
//
// Reading is libical's, over untrusted text: no input crashes or hangs it;
// what can't be an entry is skipped with the reason.

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "entrysync/entry.h"

namespace ondrel::entrysync {

inline constexpr char kProdId[] = "-//Ondrel//Ondrel entries//JA";
// Texts read from a file or a server larger than this are refused whole.
inline constexpr std::size_t kMaxCalendarBytes = 50u << 20;

// The summary an entry without a comment is shown with.
std::string PlaceholderSummary(uint8_t flags);

// The VEVENT of entry, lines ending in CRLF. stamp is DTSTAMP, modified
// LAST-MODIFIED (seconds since the epoch, UTC).
std::string EventText(const Entry &entry, std::time_t stamp, std::time_t modified);

// A VCALENDAR around events (each as EventText gives it).
std::string CalendarText(std::string_view events);

// The whole export: one VCALENDAR with every entry.
std::string ExportText(const std::vector<Entry> &entries, std::time_t stamp, std::time_t modified);

// One event of a file that is an entry.
struct EventEntry {
    Entry entry;              // the comment cut to what the profile holds, look-alikes applied on storing
    std::string uid;          // as in the event, possibly empty
    std::time_t modified = 0; // LAST-MODIFIED, else DTSTAMP, else 0
    bool cut = false;         // the summary was longer than the profile holds
};

// An event that is not brought in, and why (in words).
struct SkippedEvent {
    std::string name;   // its summary, or its UID, or "(no summary)"
    std::string reason; // "timed", "several days", "not yearly", ...
    bool refused = false; // an entry whose text the profile can't hold (named characters in reason)
};

struct ReadResult {
    bool ok = false;           // false: the text as a whole is not a calendar
    std::string error;         // then why
    std::vector<EventEntry> entries;  // in the order of the file
    std::vector<SkippedEvent> skipped;
};

// Reads every VEVENT of text (one or more VCALENDARs, or bare events):
// yearly-recurring and single-day all-day events become entries on their
// month and day; cancelled, timed, multi-day, otherwise recurring events and
// moved instances are skipped. Flags: X-ONDREL-FLAGS, else 祝日 and マーク
// in CATEGORIES, else the mark alone (as the editor starts a new entry).
ReadResult ReadCalendar(std::string_view text);

// The UID of the first VEVENT of a calendar object; empty when none.
std::string EventUid(std::string_view text);

} // namespace ondrel::entrysync
