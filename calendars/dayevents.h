// SPDX-License-Identifier: MIT
#pragma once
// What a day's calendar events add to its cell: the markers' colours, the
// hint's lines (also read by the day message and a screen reader).

#include <cstdint>
#include <string>
#include <vector>

#include "calendars/dayindex.h"

namespace ondrel::calendars {

struct DayMarkers {
    std::vector<uint32_t> colours; // 0xRRGGBB, one per calendar, at most kMaxCalendarMarkers
    bool more = false;              // further calendars: a "+" after them
    bool operator==(const DayMarkers &) const = default;
};

// One marker per distinct calendarKey, in the calendars' order (the lowest
// order any of its events carries), so a calendar keeps its place from day
// to day; past three, more is set.
DayMarkers MarkersOf(const std::vector<calendars::DayEvent> &events);

// "10:00–11:00 会議（仕事）" or "終日 旅行（家族）": the times (one when the
// event has no length), the summary on one line ("（無題）" for none) and
// the calendar's name in full-width brackets (left out when it has none).
std::string EventLine(const calendars::DayEvent &event);

// The events' lines in the order given, joined by "\n". Past maxLines, the
// last line says how many more there are ("ほか 12 件"), so a crowded day
// cannot make a hint taller than the screen.
std::string EventLines(const std::vector<calendars::DayEvent> &events, std::size_t maxLines = 12);

} // namespace ondrel::core
