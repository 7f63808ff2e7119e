// SPDX-License-Identifier: MIT
#pragma once
// An iCalendar feed read with libical into a compact form of its own (the
// parsed tree is let go at once), and its events expanded for a range of
// local days. Plain C++, no Qt. Local time is the process's (TZ, else the
// system's zone). Untrusted input: a feed that is not iCalendar, or events
// that can't be read, give what could be read and a count of what was left
// out; nothing here throws, and every expansion is bounded.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::calendars {

struct Alarm {
    bool audio = false;      // AUDIO, else DISPLAY
    bool absolute = false;   // at a fixed time (atUtc), else relative to the start or end
    bool relatedEnd = false;
    int64_t offset = 0;      // seconds after the start (or end); negative: before
    int64_t atUtc = 0;
};

// One instance of an event. Times are seconds since 1970-01-01 00:00 of
// local wall time (so day = floor(t / 86400) is the local day): zoned times
// converted to the process's zone, floating times and dates taken as they
// stand.
// summary and alarms point into the feed, which outlives them.
struct Instance {
    std::string_view summary;
    bool allDay = false;
    int64_t start = 0;
    int64_t end = 0;         // > start, or == start for an event without length
    int64_t startUtc = 0;    // the start as a real moment (for alarms)
    int64_t endUtc = 0;
    std::span<const Alarm> alarms;
};

// The part of an instance that falls on one local day.
struct DayPart {
    int day = 0;             // days since 1970-01-01 (dayNumber)
    int startMinute = 0;     // 0..1440
    int endMinute = 0;       // 0..1440
};

// The local days an instance covers, with its times cut at 24:00 and from
// 00:00. An all-day event covers its dates (end exclusive); a timed event
// without length covers the day of its start; one that ends at midnight
// does not reach into the next day.
// Only the days from fromDay to toDay (inclusive) are given.
std::vector<DayPart> daysOf(const Instance &instance, int fromDay = -1000000000,
                            int toDay = 1000000000);

class Feed : public std::enable_shared_from_this<Feed> {
public:
    // Never throws; a text that holds no calendar gives an empty feed with
    // error() set. Feeds of several VCALENDARs one after another (as a
    // CalDAV cache keeps them) are read as one.
    static std::shared_ptr<const Feed> parse(std::string_view text);
    ~Feed();

    int eventCount() const;        // events read (overrides included)
    int skipped() const { return m_skipped; }   // events left out as unreadable
    const std::string &error() const { return m_error; } // empty when a calendar was read

    // Calls f for each shown instance that touches a local day from fromDay
    // to toDay (day numbers, inclusive), in no particular order. At most
    // kMaxInstancesPerEvent instances of one recurring event, and at most
    // kMaxSteps steps of its rule, per call. A rule that steps by seconds or
    // minutes through a filter of months or days of the year is read as a
    // broken one: its first instance alone.
    void expand(int fromDay, int toDay, const std::function<void(const Instance &)> &f) const;

    static constexpr int kMaxInstancesPerEvent = 3000; // an hourly event over four months
    static constexpr int kMaxSteps = 200000;
    static constexpr std::size_t kMaxTextSize = 64u << 20;

    struct Data;
private:
    Feed();
    std::unique_ptr<Data> m_data;
    int m_skipped = 0;
    std::string m_error;
};

// The process's zone offset from UTC at a moment, in seconds (east positive).
int64_t localWallTime(int64_t utc);

} // namespace ondrel::calendars

#include "calendars/dayindex.h"

namespace ondrel::calendars {

// Adds the parts of feed's instances on fromDay..toDay to table, which
// keeps the feed for their summaries.
void fillTable(const Feed &feed, const CalendarMeta &meta, int fromDay, int toDay, EventTable &table);

} // namespace ondrel::calendars
