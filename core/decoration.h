// SPDX-License-Identifier: MIT
#pragma once
// How a month page is coloured, hatched and annotated.

#include <array>
#include <cstdint>
#include <string>

#include "core/calendar.h"
#include "core/holidays.h"
#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/settings.h"

namespace ondrel::core {

inline constexpr char kSubstituteHolidayText[] = "振替休日";

struct CellDecoration {
    Color color = 0;     // font colour of dayp<N>
    std::string hint;    // UTF-8, empty for none
    std::string note;    // the small text under the number (六曜, 節気), empty for none
    bool hatched = false; // dmark<N> drawn with a diagonal cross in fontColor4
};

struct PageDecoration {
    std::array<CellDecoration, kCellCount> cells;
    Color dateColor = 0; // datep and timep
};

// Column colours: Monday..Friday fontColor1, Sunday fontColor2, Saturday
// fontColor3, for all 42 labels, by the weekday each column holds when the
// week starts on weekStart (0 Sunday, 1 Monday); datep and timep take
// fontColor1. Hints and hatches are left as they are.
void ApplyColumnColors(const FontOptions &font, PageDecoration &page, int weekStart = 0);

// What the traditional calendar adds to a page.
struct KoyomiShown {
    bool rokuyo = false;  // the 六曜 in each cell's note and first in its hint
    bool kyureki = false; // the old date in the hint; the 節気 in the note and the hint
};

// Over a decorated page: each day cell of the displayed month within the
// old calendar's years gets its note ("大安", "春分", "大安 春分") and a first
// hint line ("大安 旧暦 2月14日 春分") above the hint it had. Notes of other
// cells are cleared; with nothing shown, every note is cleared and the hints
// stay as they are.
void DecorateKoyomi(const MonthPage &captions, const DisplayedDate &date, KoyomiShown shown,
                    PageDecoration &page);

// Monday after a holiday-flagged Sunday. Main-window form: a Sunday in the
// same month is read from schedule; the Sunday before the 1st is read from
// the store. Year 1's 1 January is never one.
bool IsSubstituteHoliday(int year, int month, int day, const MonthSchedule &schedule,
                         ProfileStore &store);
// Message-window form: every Sunday is read from the store.
bool IsSubstituteHoliday(int year, int month, int day, ProfileStore &store);

// Hints, hatches and holiday colours over the column colours already in page,
// for the captions of the displayed month. Returns TodayColor: the colour of
// cell todayCell afterwards (of cell 0 should todayCell name no cell).
//
// national: the national holidays of the displayed month (HolidaysOfMonth),
// or null to show none. A national holiday takes fontColor2 as a flagged day
// does, and its name becomes the first line of the hint, above what the hint
// would be without it (the comment, or the user's substitute-holiday note
// unless the name says the same). Null gives the page the user's flags alone
// make.
Color DecorateDays(const MonthPage &captions, const DisplayedDate &date,
                   const MonthSchedule &schedule, ProfileStore &store, const FontOptions &font,
                   int todayCell, PageDecoration &page, const MonthHolidays *national = nullptr);

// The hint of a day: the holiday's name (empty for none) on its own line
// above hint, or either alone when the other is empty or both say the same.
std::string HolidayHint(std::string_view holidayName, const std::string &hint);

// Next blink colour of today's label: gray <-> white when todayColor is gray
// (0x808080), else the 24-bit complement of current.
Color BlinkColor(Color todayColor, Color current);

} // namespace ondrel::core
