// SPDX-License-Identifier: MIT
#pragma once
// The traditional Japanese calendar beside the Gregorian one: the old
// lunisolar date (旧暦), the 六曜, the 二十四節気 with 節分 and 彼岸入り, and the
// era years (和暦).
//
// 旧暦 follows the rules used in Japan today, in Japan Standard Time
// (UTC+9): a month begins on the day that holds a new moon; the month that
// holds 冬至 is 11月 and the months after it follow in order; when 13 months
// run from one 冬至 month to the next, the first of them without a 中気 (a
// multiple of 30 degrees of solar longitude) is the leap month and repeats
// the number of the month before it. The instants come from a table computed
// once from full lunar and solar theories (core/gen/koyomigen.cpp), so the
// old calendar is known from kKoyomiFirst to kKoyomiLast only.
//
// Names are UTF-8 and static. Pure functions without state; any thread may
// call them.

#include <optional>
#include <string>
#include <string_view>

namespace ondrel::core {

struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

inline constexpr CivilDate kKoyomiFirst{1873, 1, 1};
inline constexpr CivilDate kKoyomiLast{2100, 12, 31};

// True for a valid Gregorian date from kKoyomiFirst to kKoyomiLast.
bool KoyomiCovers(int year, int month, int day);

struct OldDate {
    int year = 0;  // the Western year in which this old year's 1月 falls
    int month = 0; // 1..12
    bool leap = false;
    int day = 0;   // 1..30
};

// The six 六曜, in the order (month + day) mod 6 gives them.
inline constexpr const char *kRokuyoNames[6] = {"大安", "赤口", "先勝", "友引", "先負", "仏滅"};

// The 24 solar terms by the sun's longitude / 15 degrees: 0 春分 .. 23 啓蟄.
inline constexpr const char *kSekkiNames[24] = {
    "春分", "清明", "穀雨", "立夏", "小満", "芒種", "夏至", "小暑", "大暑", "立秋", "処暑", "白露",
    "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至", "小寒", "大寒", "立春", "雨水", "啓蟄"};
inline constexpr char kSetsubunName[] = "節分";
inline constexpr char kHiganIriName[] = "彼岸入り";

struct KoyomiDay {
    OldDate old;
    int rokuyo = 0;          // index into kRokuyoNames
    int sekki = -1;          // index into kSekkiNames of a term that falls on this day, or -1
    std::string_view note;   // the term's name, else 節分 or 彼岸入り, else empty
};

// The old date and what goes with it for a Gregorian date; nothing outside
// kKoyomiFirst..kKoyomiLast or for an invalid date.
std::optional<KoyomiDay> KoyomiOf(int year, int month, int day);

// "旧暦 3月19日", "旧暦 閏3月19日".
std::string OldDateText(const OldDate &old);

// The era year of a Gregorian date: "令和9年", "令和元年" for a first year;
// empty before 1873 (or for an invalid date), whose years stay Western.
std::string EraYear(int year, int month, int day);

// "令和9年01月03日" from 1873 on; DateCaption's "%.4d年%.2d月%.2d日" before.
std::string EraDateCaption(int year, int month, int day);

// What "--koyomi" prints: one line a day, ascending,
// "YYYY-MM-DD<TAB>old year<TAB>month (閏6 for a leap month)<TAB>day<TAB>六曜<TAB>note\n".
// Empty unless both are covered and from <= to.
std::string KoyomiText(const CivilDate &from, const CivilDate &to);

} // namespace ondrel::core
