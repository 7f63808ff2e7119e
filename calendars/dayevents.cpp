// SPDX-License-Identifier: MIT
#include "calendars/dayevents.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "calendars/eventmarkers.h"

namespace ondrel::calendars {

namespace {

// Turns a day's events into what is shown for them: marker colours and lines of text. MarkersOf
// reduces the events to one colour per calendar. EventLines builds its lines with EventLine, which
// formats times through ClockText and cleans names through OneLine. Nothing is kept between calls.
constexpr std::size_t kMaxSummaryChars = 80; // code points; a hint line wider than a screen helps nobody
constexpr int kMinutesPerDay = 1440;

std::string ClockText(int minute)
{
    // The bounds let 1440 through as "24:00", the end of an event that runs to midnight, and keep
    // the text at five characters, which fits buf.
    minute = std::clamp(minute, 0, kMinutesPerDay);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minute / 60, minute % 60);
    return buf;
}

// Control characters (a folded line's break, a tab) become spaces, runs of
// blanks one, and a long text is cut after whole characters with "…".
std::string OneLine(const std::string &text)
{
    std::string out;
    std::size_t chars = 0;
    bool blank = true; // leading blanks go
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the UTF-8 length. A stray byte counts as one, so malformed text
        // still moves the loop on.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        len = std::min(len, text.size() - i);
        if (c < 0x20 || c == 0x7F || c == ' ') {
            if (!blank)
                out += ' ';
            blank = true;
            ++i;
            continue;
        }
        // Tested only when another non-blank character arrives, so a text of exactly 80, even with
        // blanks after it, gets no "…".
        if (chars == kMaxSummaryChars) {
            out += "…";
            return out;
        }
        out.append(text, i, len);
        blank = false;
        ++chars;
        i += len;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

} // namespace

DayMarkers MarkersOf(const std::vector<calendars::DayEvent> &events)
{
    std::map<int, std::pair<int, uint32_t>> calendars; // key -> (lowest order, colour)
    for (const calendars::DayEvent &e : events) {
        const auto [it, added] = calendars.try_emplace(e.calendarKey, e.order, e.rgb);
        // Strictly lower, so among events of equal order the first one's colour stays.
        if (!added && e.order < it->second.first)
            it->second = {e.order, e.rgb};
    }
    // The map runs by key; sorting on (order, key) gives the calendars' order, with the key
    // settling ties.
    std::vector<std::pair<std::pair<int, int>, uint32_t>> ordered; // ((order, key), colour)
    for (const auto &[key, v] : calendars)
        ordered.push_back({{v.first, key}, v.second});
    std::sort(ordered.begin(), ordered.end());
    DayMarkers m;
    for (const auto &o : ordered) {
        // Tested before adding, so more is set only when a further calendar really exists.
        if (m.colours.size() == std::size_t(kMaxCalendarMarkers)) {
            m.more = true;
            break;
        }
        m.colours.push_back(o.second & 0xFFFFFF);
    }
    return m;
}

std::string EventLine(const calendars::DayEvent &event)
{
    std::string line;
    if (event.allDay) {
        line = "終日";
    } else {
        line = ClockText(event.startMinute);
        if (event.endMinute != event.startMinute)
            line += "–" + ClockText(event.endMinute);
    }
    const std::string summary = OneLine(event.summary);
    line += ' ';
    line += summary.empty() ? "（無題）" : summary;
    const std::string calendar = OneLine(event.calendar);
    if (!calendar.empty())
        line += "（" + calendar + "）";
    return line;
}

std::string EventLines(const std::vector<calendars::DayEvent> &events, std::size_t maxLines)
{
    std::string out;
    maxLines = std::max<std::size_t>(maxLines, 1);
    // The count takes a line of its own: 15 events with maxLines 12 show 11 and "ほか 4 件". Raising
    // maxLines to 1 first keeps the subtraction from wrapping at 0.
    const std::size_t shown = events.size() <= maxLines ? events.size() : maxLines - 1;
    for (std::size_t i = 0; i < shown; ++i) {
        if (!out.empty())
            out += '\n';
        out += EventLine(events[i]);
    }
    if (shown < events.size()) {
        if (!out.empty())
            out += '\n';
        out += "ほか " + std::to_string(events.size() - shown) + " 件";
    }
    return out;
}

} // namespace ondrel::core
