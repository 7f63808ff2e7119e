// SPDX-License-Identifier: MIT
#pragma once
// calendars/dayindex.h: plain C++, no Qt (the face, the hints, the day message and --events read it)

#include <cstdint>
#include <string>
#include <vector>

namespace ondrel::calendars {
struct DayEvent {
    std::string summary;   // UTF-8
    std::string calendar;  // the calendar's shown name, UTF-8
    uint32_t rgb = 0;      // the calendar's colour, 0xRRGGBB
    int calendarKey = 0;   // one value per calendar: the face draws one marker per distinct key
    bool allDay = false;
    int startMinute = 0;   // minutes after this local day's midnight, 0..1440; from an earlier day: 0
    int endMinute = 0;     // 0..1440; 1440 = 24:00 (ends at or goes past midnight)
    int order = 0;         // the source's place (Calendar1..16), then the calendar's within an account
};
class DayIndex {
public:
    virtual ~DayIndex() = default;
    // The events on local day year-month-day, sorted all-day first, then start
    // minute, then order, then summary. Never blocks; a day outside what has
    // been expanded so far gives what is known (possibly nothing).
    virtual std::vector<DayEvent> eventsOn(int year, int month, int day) const = 0;
};
}
