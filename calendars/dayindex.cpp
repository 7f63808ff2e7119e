// SPDX-License-Identifier: MIT
#include "calendars/dayindex.h"

#include <algorithm>
#include <tuple>

namespace ondrel::calendars {

bool dayEventBefore(const DayEvent &a, const DayEvent &b)
{
    // References, not copies: a busy day sorts thousands of events, and a
    // tuple by value would copy each summary at every comparison.
    const bool aTimed = !a.allDay, bTimed = !b.allDay;
    return std::tie(aTimed, a.startMinute, a.order, a.summary, a.endMinute, a.calendarKey)
           < std::tie(bTimed, b.startMinute, b.order, b.summary, b.endMinute, b.calendarKey);
}

// Howard Hinnant's civil-day algorithms, exact over the whole int range used here.
int dayNumber(int year, int month, int day)
{
    const int y = year - (month <= 2 ? 1 : 0);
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
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    *day = doy - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

void EventTable::add(int day, DayEvent event)
{
    m_days[day].push_back(std::move(event));
}

void EventTable::sort()
{
    for (auto &[day, events] : m_days)
        std::sort(events.begin(), events.end(), dayEventBefore);
}

std::vector<DayEvent> EventTable::eventsOn(int year, int month, int day) const
{
    const auto it = m_days.find(dayNumber(year, month, day));
    return it == m_days.end() ? std::vector<DayEvent>{} : it->second;
}

std::vector<DayEvent> MonthTables::eventsOn(int year, int month, int day) const
{
    const auto it = m_months.find(monthKey(year, month));
    return it == m_months.end() ? std::vector<DayEvent>{} : it->second->eventsOn(year, month, day);
}

} // namespace ondrel::calendars
