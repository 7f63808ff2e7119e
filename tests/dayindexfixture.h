// SPDX-License-Identifier: MIT
#pragma once
// A day index filled by hand: the events a test puts on a day, sorted as
// the real index sorts them, for the face and the messages to show.

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "calendars/dayindex.h"

namespace ondrel::test {

class FixtureIndex : public calendars::DayIndex {
public:
    // One calendar's event on y-m-d; minutes as the index gives them.
    FixtureIndex &add(int y, int m, int d, std::string summary, std::string calendar, int key,
                      uint32_t rgb, int start, int end, bool allDay = false)
    {
        calendars::DayEvent e;
        e.summary = std::move(summary);
        e.calendar = std::move(calendar);
        e.calendarKey = key;
        e.order = key;
        e.rgb = rgb;
        e.startMinute = start;
        e.endMinute = end;
        e.allDay = allDay;
        auto &day = m_days[{y, m, d}];
        day.push_back(e);
        std::sort(day.begin(), day.end(), [](const calendars::DayEvent &a, const calendars::DayEvent &b) {
            return std::tuple(!a.allDay, a.startMinute, a.order, a.summary)
                   < std::tuple(!b.allDay, b.startMinute, b.order, b.summary);
        });
        return *this;
    }
    std::vector<calendars::DayEvent> eventsOn(int y, int m, int d) const override
    {
        ++asked;
        const auto it = m_days.find({y, m, d});
        return it == m_days.end() ? std::vector<calendars::DayEvent>{} : it->second;
    }
    mutable int asked = 0;

private:
    std::map<std::tuple<int, int, int>, std::vector<calendars::DayEvent>> m_days;
};

} // namespace ondrel::test
