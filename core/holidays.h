// SPDX-License-Identifier: MIT
#pragma once
// Japan's national holidays as the Act on National Holidays (国民の祝日に関する
// 法律, in force from 1948-07-20) and its amendments fix them, together with the
// one-off days that laws of their own made holidays. Computed from a table of
// rules with the dates they hold, not from a list of dates.
//
// Names are UTF-8 and static: every std::string_view returned here points into
// constant storage and stays valid for the life of the program. A substitute
// day is named "振替休日", a day between two holidays "国民の休日".
//
// The equinox days (春分の日, 秋分の日) follow the standard approximation of the
// equinox in Japan time, published for 1900 to 2150. The law names the day of
// the equinox, which is announced each February for the following year; the
// approximation gives every day announced so far, and for later years it is a
// prediction: after 2099 above all, and past 2150 it is carried on with the
// Gregorian leap rule (see holidays.cpp for its constants).
//
// Pure functions without state; any thread may call them.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrel::core {

inline constexpr char kSubstituteHolidayName[] = "振替休日";
inline constexpr char kCitizensHolidayName[] = "国民の休日";

inline constexpr int kFirstHolidayYear = 1948; // the Act took effect on 20 July

// The holiday name of a date of the proleptic Gregorian calendar; empty when
// the date is no holiday, lies before 1948-07-20, or is no valid date (year
// outside 1..9999, month outside 1..12, day outside the month).
std::string_view HolidayName(int year, int month, int day);

// The holidays of one month: names[d] for day d = 1..31, empty for a day that
// is no holiday; names[0] and the days past the month's end are always empty.
// An invalid year or month gives all empty. Works out only the one year: cheap
// enough for every page change.
using MonthHolidays = std::array<std::string_view, 32>;
MonthHolidays HolidaysOfMonth(int year, int month);

struct Holiday {
    int year = 0;
    int month = 0;
    int day = 0;
    std::string_view name;
};

// Every holiday of the years from..to (both included), in ascending order of
// date. Years are clamped to 1..9999; from > to gives none, as do years
// before 1948.
std::vector<Holiday> HolidaysOfYears(int from, int to);

struct YearRange {
    int from = 0;
    int to = 0;
};

// The text "--holidays" prints for range: one line "YYYY-MM-DD<TAB>name\n" per
// holiday, ascending, UTF-8; the year has four digits. Empty when the years
// have none (all before 1948).
std::string HolidaysText(const YearRange &range);

// The same text handed to write a year at a time, so that no more than a
// year's lines are ever held (all the years are about 6 MB). Stops at the
// first write that returns false, and returns false then.
bool WriteHolidaysText(const YearRange &range, const std::function<bool(std::string_view)> &write);

} // namespace ondrel::core
