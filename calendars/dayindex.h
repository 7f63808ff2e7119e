// SPDX-License-Identifier: MIT
#pragma once
// The user's calendar events by local day, as the face, the hints, the day
// message and --events read them. Plain C++ (no Qt): a snapshot that never
// changes once made, so any thread may read it while a newer one is built.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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

// All-day first, then start minute, then order, then summary (then the rest,
// so that equal events sort the same way every time).
bool dayEventBefore(const DayEvent &a, const DayEvent &b);

class DayIndex {
public:
    virtual ~DayIndex() = default;
    // The events on local day year-month-day, sorted all-day first, then start
    // minute, then order, then summary. Never blocks; a day outside what has
    // been expanded so far gives what is known (possibly nothing).
    virtual std::vector<DayEvent> eventsOn(int year, int month, int day) const = 0;
    // True when other is known to hold the very events this one holds on
    // the days fromDay to toDay (it shares them); false when not known.
    virtual bool sameDays(const DayIndex &other, int fromDay, int toDay) const
    {
        (void)other, (void)fromDay, (void)toDay;
        return false;
    }
};

// What a table shows of one calendar's events.
struct CalendarMeta {
    std::string name;
    uint32_t rgb = 0;
    int key = 0;
    int order = 0;
    bool operator==(const CalendarMeta &) const = default;
};

// A day number that orders and subtracts like dates: days since 1970-01-01
// of the proleptic Gregorian calendar (negative before).
int dayNumber(int year, int month, int day);
void dayFromNumber(int number, int *year, int *month, int *day);

// The index as a table of days, filled once and then only read. Each part
// of an event on a day is a small record: its calendar by number, its
// summary by a view into the feed it came from, which the table keeps.
class EventTable final : public DayIndex {
public:
    EventTable() = default;
    EventTable(const EventTable &) = delete; // its parts point into its own texts
    EventTable &operator=(const EventTable &) = delete;
    EventTable(EventTable &&) = default;     // a deque's move keeps its elements in place
    EventTable &operator=(EventTable &&) = default;

    // Adds one event's part on one day, its texts copied; call sort() when all are in.
    void add(int dayNumber, DayEvent event);
    // The same without copies: calendar from addCalendar(), summary kept
    // alive by an owner given to keep().
    int addCalendar(const CalendarMeta &meta);
    void addPart(int dayNumber, int calendar, std::string_view summary, bool allDay, int startMinute, int endMinute);
    void keep(std::shared_ptr<const void> owner);
    void sort();
    // The days that were expanded (so an empty day there is known to be empty).
    void setCovered(int fromDay, int toDay) { m_from = fromDay; m_to = toDay; }
    bool covers(int fromDay, int toDay) const { return m_from <= fromDay && toDay <= m_to; }
    int coveredFrom() const { return m_from; }
    int coveredTo() const { return m_to; }

    std::vector<DayEvent> eventsOn(int year, int month, int day) const override;
    std::vector<DayEvent> eventsOn(int dayNumber) const;
    // The days that have events, in order.
    std::vector<int> days() const;

private:
    struct Part {
        std::string_view summary;
        int32_t day = 0;
        uint16_t calendar = 0;
        int16_t startMinute = 0, endMinute = 0;
        bool allDay = false;
    };
    bool before(const Part &a, const Part &b) const;

    std::vector<CalendarMeta> m_calendars;
    std::vector<Part> m_parts;                          // by day once sorted
    std::deque<std::string> m_texts;                    // add()'s copies; a deque never moves them
    std::vector<std::shared_ptr<const void>> m_keep;
    int m_from = 1;
    int m_to = 0;
};

// The index as months, each a table of its own: a page change works out
// only the months it lacks and shares the rest with the snapshot before.
class MonthTables final : public DayIndex {
public:
    static int monthKey(int year, int month) { return year * 12 + month - 1; }
    void add(int monthKey, std::shared_ptr<const EventTable> table) { m_months[monthKey] = std::move(table); }
    std::vector<DayEvent> eventsOn(int year, int month, int day) const override;
    // The same tables for every month that touches the days.
    bool sameDays(const DayIndex &other, int fromDay, int toDay) const override;

private:
    std::map<int, std::shared_ptr<const EventTable>> m_months;
};

} // namespace ondrel::calendars
