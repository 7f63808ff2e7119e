// SPDX-License-Identifier: MIT
// The feed reader and the expansion over random bytes: a server's answer is
// untrusted. Input layout: two bytes pick the first day (around 2025), one
// byte the number of days, one the time zone; the rest is the feed.

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "calendars/dayindex.h"
#include "calendars/feed.h"
#include "invariant.h"

namespace {

using namespace ondrel::calendars;
using ondrel::fuzz::check;

// The index below is data[3] % 8, so this list and that 8 must change together; a shorter list
// would be read past its end.
const char *const kZones[] = {"Asia/Tokyo", "America/New_York", "Europe/Berlin", "UTC", "Pacific/Kiritimati",
                              "America/St_Johns", "Australia/Lord_Howe", "Pacific/Apia"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    // The low byte comes first: bytes 0x10 0x27 make 10000, and % 4000 leaves 2000 days after 1
    // January 2020, which is 23 June 2025.
    const int from = dayNumber(2020, 1, 1) + (data[0] | (data[1] << 8)) % 4000;
    // Both ends count in the checks below, so a run asks for 1 to 64 days.
    const int to = from + data[2] % 64;
    setenv("TZ", kZones[data[3] % 8], 1);
    // Makes the C library take up the new TZ before any local time is worked out; the setting
    // outlives this call, so every run that gets here sets its own.
    tzset();
    const std::string_view text(reinterpret_cast<const char *>(data + 4), size - 4);

    const auto feed = Feed::parse(text);
    check(feed->skipped() >= 0, "a negative count of left-out events", text);
    long instances = 0;
    feed->expand(from, to, [&](const Instance &in) {
        ++instances;
        check(in.summary.size() <= text.size(), "a summary longer than the feed", text);
        check(in.end >= in.start, "an instance that ends before it starts", text);
        for (const DayPart &p : daysOf(in, from, to)) {
            check(p.day >= from && p.day <= to, "a day outside the range asked", text);
            // 1440 is 24 * 60, the midnight that closes the day; a part of zero length passes too.
            check(p.startMinute >= 0 && p.startMinute <= p.endMinute && p.endMinute <= 1440,
                  "minutes outside the day", text);
        }
    });
    check(instances <= long(feed->eventCount()) * Feed::kMaxInstancesPerEvent + feed->eventCount(),
          "more instances than the bound", text);

    EventTable table;
    fillTable(*feed, {"c", 0x123456, 1, 1}, from, to, table);
    table.sort();
    for (const int day : table.days()) {
        check(day >= from && day <= to, "a table day outside the range", text);
        const std::vector<DayEvent> events = table.eventsOn(day);
        // Asking whether the later event sorts before the earlier one lets ties pass.
        for (std::size_t i = 1; i < events.size(); ++i)
            check(!dayEventBefore(events[i], events[i - 1]), "a day's events out of order", text);
    }
    return 0;
}
