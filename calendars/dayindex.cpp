// SPDX-License-Identifier: MIT
#include "calendars/dayindex.h"

#include <algorithm>
#include <tuple>

namespace ondrel::calendars {

// Stores event parts by day number and answers which events fall on a day. An EventTable is filled
// through add() or addPart(), then sorted, and only after that read, since its lookups rely on the
// order. MonthTables hands each query to the table of that month. Dates become day numbers through
// dayNumber() and return through dayFromNumber(), and dayEventBefore() sets the order within a
// day.
bool dayEventBefore(const DayEvent &a, const DayEvent &b)
{
    return std::tie(b.allDay, a.startMinute, a.order, a.summary, a.endMinute, a.calendarKey)
           < std::tie(a.allDay, b.startMinute, b.order, b.summary, b.endMinute, b.calendarKey);
}

// Howard Hinnant's civil-day algorithms, exact over the whole int range used here.
int dayNumber(int year, int month, int day)
{
    // Years are counted from March, so a leap day comes last and shifts no later month. 1970-01-01
    // thus falls in year 1969 with doy 306, and the result is 0.
    const int y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero; taking off 399 first rounds negative years down, which keeps
    // yoe within 0..399.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void dayFromNumber(int number, int *year, int *month, int *day)
{
    const int z = number + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    // The terms take out leap days before dividing by 365. On an era's last day, doe 146096, this
    // is 145999 / 365 = 399; without the last term it would reach 400.
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February of the next calendar
    // year. The year is therefore worked out after the month.
    const int mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

void EventTable::add(int day, DayEvent event)
{
    const int calendar = addCalendar({std::move(event.calendar), event.rgb, event.calendarKey, event.order});
    addPart(day, calendar, m_texts.emplace_back(std::move(event.summary)), event.allDay, event.startMinute,
            event.endMinute);
}

int EventTable::addCalendar(const CalendarMeta &meta)
{
    // Few calendars per table: the last one added is nearly always the one asked again.
    for (std::size_t i = m_calendars.size(); i-- > 0;)
        if (m_calendars[i] == meta)
            return int(i);
    m_calendars.push_back(meta);
    return int(m_calendars.size()) - 1;
}

void EventTable::addPart(int day, int calendar, std::string_view summary, bool allDay, int startMinute, int endMinute)
{
    m_parts.push_back({summary, day, uint16_t(calendar), int16_t(startMinute), int16_t(endMinute), allDay});
}

void EventTable::keep(std::shared_ptr<const void> owner)
{
    // Owners are compared by pointer, so many parts from one feed hold it just once.
    for (const auto &k : m_keep)
        if (k == owner)
            return;
    m_keep.push_back(std::move(owner));
}

// dayEventBefore, on the records.
bool EventTable::before(const Part &a, const Part &b) const
{
    if (a.day != b.day)
        return a.day < b.day;
    const CalendarMeta &ca = m_calendars[a.calendar], &cb = m_calendars[b.calendar];
    // allDay is swapped between the sides because false sorts before true, and all-day parts must
    // come first.
    return std::tie(b.allDay, a.startMinute, ca.order, a.summary, a.endMinute, ca.key)
           < std::tie(a.allDay, b.startMinute, cb.order, b.summary, b.endMinute, cb.key);
}

void EventTable::sort()
{
    std::sort(m_parts.begin(), m_parts.end(), [this](const Part &a, const Part &b) { return before(a, b); });
    m_parts.shrink_to_fit();
}

std::vector<DayEvent> EventTable::eventsOn(int day) const
{
    // The binary search needs sort() to have run. The texts are copied out, so the result does not
    // depend on the table's lifetime.
    const auto first = std::lower_bound(m_parts.begin(), m_parts.end(), day,
                                        [](const Part &p, int d) { return p.day < d; });
    std::vector<DayEvent> out;
    for (auto p = first; p != m_parts.end() && p->day == day; ++p) {
        const CalendarMeta &c = m_calendars[p->calendar];
        out.push_back({std::string(p->summary), c.name, c.rgb, c.key, p->allDay, p->startMinute, p->endMinute,
                       c.order});
    }
    return out;
}

std::vector<DayEvent> EventTable::eventsOn(int year, int month, int day) const
{
    return eventsOn(dayNumber(year, month, day));
}

std::vector<int> EventTable::days() const
{
    std::vector<int> out;
    // Compares only with the last day taken, so each day appears once only in a sorted table.
    for (const Part &p : m_parts)
        if (out.empty() || out.back() != p.day)
            out.push_back(p.day);
    return out;
}

std::vector<DayEvent> MonthTables::eventsOn(int year, int month, int day) const
{
    const auto it = m_months.find(monthKey(year, month));
    return it == m_months.end() ? std::vector<DayEvent>{} : it->second->eventsOn(year, month, day);
}

bool MonthTables::sameDays(const DayIndex &other, int fromDay, int toDay) const
{
    const auto *o = dynamic_cast<const MonthTables *>(&other);
    if (!o || toDay < fromDay)
        return false;
    int y, m, d, ty, tm, td;
    dayFromNumber(fromDay, &y, &m, &d);
    dayFromNumber(toDay, &ty, &tm, &td);
    // Month keys run on across a year's end: December 2024 is 24299, January 2025 is 24300. Whole
    // months are compared by table pointer, not by content, so equal events in separately built
    // tables give false; a month absent from both counts as the same.
    for (int k = monthKey(y, m); k <= monthKey(ty, tm); ++k) {
        const auto a = m_months.find(k), b = o->m_months.find(k);
        const bool inA = a != m_months.end(), inB = b != o->m_months.end();
        if (inA != inB || (inA && a->second != b->second))
            return false;
    }
    return true;
}

} // namespace ondrel::calendars
