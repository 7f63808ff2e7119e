// SPDX-License-Identifier: MIT
#pragma once
// The displayed date, the month grid of 6 x 7 cells (Sunday first unless
// asked otherwise) and paging.
// Texts are UTF-8.

#include <array>
#include <cstdint>
#include <string>

#include "core/clock.h"

namespace ondrel::core {

constexpr int kCellCount = 42;
constexpr uint16_t kNoDay = 99; // names no day: FillMonthPage then returns -1

struct DisplayedDate {
    uint16_t ViewYear = 1;  // 1..9999
    uint16_t ViewMonth = 1; // 1..12
    uint16_t ViewDay = 1;   // 1..31; paging keeps it, so it may exceed the month
    uint16_t ClockHour = 0;
    uint16_t ClockMinute = 0;
    uint16_t ClockSecond = 0;
};

// 28..31 with the Gregorian leap rule for every year 1..9999.
uint16_t DaysInMonth(uint16_t year, uint16_t month);

// 1 = Sunday .. 7 = Saturday, proleptic Gregorian (1 January of year 1 is a Monday).
int DayOfWeek(int year, int month, int day);
// The weekdays' one-character names in UTF-8, Sunday first: DayOfWeek - 1 indexes it.
inline constexpr const char *kWeekdayNames[7] = {"日", "月", "火", "水", "木", "金", "土"};

// The captions FillMonthPage writes.
struct MonthPage {
    std::array<std::string, kCellCount> dayCaptions; // "1".."31" or "" outside the month
    std::string dateCaption;                         // e.g. "2024年05月01日"
    std::string timeCaption;                         // e.g. "09時05分07秒"
};

// The weekday (0 = Sunday .. 6 = Saturday) of a page column when the week
// starts on weekStart (0 Sunday, 1 Monday).
constexpr int ColumnWeekday(int column, int weekStart) { return (column % 7 + weekStart % 7 + 7) % 7; }

// Fills page from date and returns the cell (0..41) holding day, or -1.
// weekStart: the weekday of the first column, 0 Sunday or 1 Monday.
int FillMonthPage(const DisplayedDate &date, uint16_t day, MonthPage &page, int weekStart = 0);

std::string DateCaption(int year, int month, int day); // "%.4d年%.2d月%.2d日"
std::string TimeCaption(int hour, int minute, int second); // "%.2d時%.2d分%.2d秒"
std::string DateTitle(int month, int day);             // "[%.2d月%.2d日]Ondrel"

// Sets ViewYear/Month/Day from one reading and the Clock fields from a second.
void ReadClock(DisplayedDate &date, const Clock &clock);

// The four paging buttons: 0 前年, 1 前月, 3 次月, 4 次年 (2 is GoToNow, not here).
// Years wrap 1 <-> 9999; ViewDay is kept.
void PageBy(DisplayedDate &date, int button);

} // namespace ondrel::core
