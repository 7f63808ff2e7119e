// SPDX-License-Identifier: MIT
#include "core/holidays.h"

#include <algorithm>
#include <cstdio>

#include "core/calendar.h"

namespace ondrel::core {

namespace {

// A date as yyyymmdd, so that a rule's period reads as the law's dates.
using Ymd = int32_t;
constexpr Ymd toYmd(int y, int m, int d) { return y * 10000 + m * 100 + d; }

// 昭和23年法律第178号 took effect on promulgation. The days of 1948 before it
// were the holidays of the earlier ordinance (昭和2年勅令第25号), not of this
// Act, and are not given.
constexpr Ymd kActStart = 19480720;
constexpr Ymd kOpenEnd = 99991231;
// 昭和48年法律第10号, in force on promulgation: a holiday on a Sunday gives
// the Monday after it.
constexpr Ymd kSubstituteStart = 19730412;
// 昭和60年法律第103号: a day between two holidays is one.
constexpr Ymd kInBetweenStart = 19851227;
// 平成17年法律第43号: from 2007 the substitute is the next day that is no
// national holiday, and the day between two holidays may be any weekday.
constexpr Ymd kRulesOf2007 = 20070101;

enum class On { Fixed, NthMonday, VernalEquinox, AutumnalEquinox };

struct Rule {
    const char *name;
    On on;
    int month;
    int day;   // Fixed: the day of the month; NthMonday: which Monday (2 = the second)
    Ymd from;  // the first day on which the rule holds
    Ymd until; // the last
};

// The holidays of the Act, article 2, as each amendment left them. A rule
// gives its day only while it is in force, from `from` to `until`, so a year in
// which an amendment took effect has on each day what the law then in force
// gave: in 1989 29 April is already みどりの日; in 2019 the birthday of
// 23 December has ended and that of 23 February has not yet begun.
constexpr Rule kRules[] = {
    {"元日", On::Fixed, 1, 1, kActStart, kOpenEnd},
    // 平成10年法律第141号 (in force 2000-01-01): 成人の日 and 体育の日 fall on Mondays.
    {"成人の日", On::Fixed, 1, 15, kActStart, 19991231},
    {"成人の日", On::NthMonday, 1, 2, 20000101, kOpenEnd},
    // 昭和41年法律第86号 left its day to a cabinet order; 昭和41年政令第376号 of
    // 1966-12-09 fixed 11 February, so the first was in 1967.
    {"建国記念の日", On::Fixed, 2, 11, 19661209, kOpenEnd},
    // 天皇の退位等に関する皇室典範特例法 (平成29年法律第63号), supplementary
    // provisions, in force 2019-04-30: the birthday of the new reign. 23 February
    // 2019 came before it, so 2019 has no 天皇誕生日 at all.
    {"天皇誕生日", On::Fixed, 2, 23, 20190430, kOpenEnd},
    {"春分の日", On::VernalEquinox, 3, 0, kActStart, kOpenEnd},
    // 平成元年法律第5号 (in force 1989-02-17): the birthday moves to 23 December
    // and 29 April becomes みどりの日.
    {"天皇誕生日", On::Fixed, 4, 29, kActStart, 19890216},
    {"みどりの日", On::Fixed, 4, 29, 19890217, 20061231},
    // 平成17年法律第43号 (in force 2007-01-01): 29 April is 昭和の日 and みどりの日
    // takes 4 May.
    {"昭和の日", On::Fixed, 4, 29, 20070101, kOpenEnd},
    {"憲法記念日", On::Fixed, 5, 3, kActStart, kOpenEnd},
    {"みどりの日", On::Fixed, 5, 4, 20070101, kOpenEnd},
    {"こどもの日", On::Fixed, 5, 5, kActStart, kOpenEnd},
    // 平成7年法律第22号 (in force 1996-01-01) adds 海の日; 平成13年法律第59号 (in
    // force 2003-01-01) puts it and 敬老の日 on Mondays.
    {"海の日", On::Fixed, 7, 20, 19960101, 20021231},
    {"海の日", On::NthMonday, 7, 3, 20030101, kOpenEnd},
    // 平成26年法律第43号 (in force 2016-01-01).
    {"山の日", On::Fixed, 8, 11, 20160101, kOpenEnd},
    // 昭和41年法律第86号 (in force 1966-06-25) adds 敬老の日 and 体育の日.
    {"敬老の日", On::Fixed, 9, 15, 19660625, 20021231},
    {"敬老の日", On::NthMonday, 9, 3, 20030101, kOpenEnd},
    {"秋分の日", On::AutumnalEquinox, 9, 0, kActStart, kOpenEnd},
    {"体育の日", On::Fixed, 10, 10, 19660625, 19991231},
    {"体育の日", On::NthMonday, 10, 2, 20000101, 20191231},
    // 平成30年法律第57号 (in force 2020-01-01) renames 体育の日.
    {"スポーツの日", On::NthMonday, 10, 2, 20200101, kOpenEnd},
    {"文化の日", On::Fixed, 11, 3, kActStart, kOpenEnd},
    {"勤労感謝の日", On::Fixed, 11, 23, kActStart, kOpenEnd},
    {"天皇誕生日", On::Fixed, 12, 23, 19890217, 20190429},
};

// One-year moves: in that year the holiday of that name falls on this day
// instead of the one its rule gives. The special measures for the Tokyo Games
// (平成27年法律第33号 as amended by 平成30年法律第55号 for 2020 and by 令和2年
// 法律第68号 for 2021) moved three holidays next to the opening and closing days.
struct Move {
    int year;
    const char *name;
    int month;
    int day;
};

constexpr Move kMoves[] = {
    {2020, "海の日", 7, 23}, {2020, "スポーツの日", 7, 24}, {2020, "山の日", 8, 10},
    {2021, "海の日", 7, 22}, {2021, "スポーツの日", 7, 23}, {2021, "山の日", 8, 8},
};

// Days that a law of their own made holidays. Each law says "…の行われる日は、
// 休日とする" and the name given is the day as the law writes it; calendars
// often print the ceremony alone ("即位礼正殿の儀"). Only the days of 2019 count
// as national holidays for the substitute and the in-between rules: 平成30年
// 法律第99号 says so (that is what makes 30 April and 2 May 2019 holidays); the
// earlier laws do not.
struct OneOff {
    Ymd date;
    const char *name;
    bool countsAsNational;
};

constexpr OneOff kOneOffs[] = {
    {19590410, "皇太子明仁親王の結婚の儀の行われる日", false}, // 昭和34年法律第16号
    {19890224, "昭和天皇の大喪の礼の行われる日", false},       // 平成元年法律第4号
    {19901112, "即位礼正殿の儀の行われる日", false},           // 平成2年法律第24号
    {19930609, "皇太子徳仁親王の結婚の儀の行われる日", false}, // 平成5年法律第32号
    {20190501, "天皇の即位の日", true},                        // 平成30年法律第99号
    {20191022, "即位礼正殿の儀の行われる日", true},            // 平成30年法律第99号
};

// Two holidays of article 2 on one day: the day is both, named by both. Only
// these two can meet: the approximation puts the autumn equinox on the third
// Monday of September in some years far ahead (4076 is the first).
struct Join {
    const char *first; // the name the table gives first
    const char *second;
    const char *both;
};

constexpr Join kJoins[] = {
    {"敬老の日", "秋分の日", "敬老の日・秋分の日"},
};

// The day of March (spring) or September (autumn) of the equinox in Japan
// time, by the standard approximation
//     day = int(C + 0.242194 (Y - 1980) - int((Y - B) / 4))
// with C for spring / autumn and B:
//     1900-1979: 20.8357 / 23.2588, B = 1983
//     1980-2099: 20.8431 / 23.2488, B = 1980
//     2100-2150: 21.8510 / 24.2488, B = 1980
// The inner int truncates toward zero, as the published days assume (with a
// floor, 1978's spring would come out as 22 March). From 2100 on the day is a
// prediction; past 2150 the last constants go on, and each century year that
// the Gregorian calendar leaves out of the leap years after 2100 (2200, 2300,
// 2500, ...) puts the day one later, as 2100 does in the constants. Worked in
// millionths of a day, so no rounding of binary fractions can move a day.
int EquinoxDay(int year, bool autumn)
{
    constexpr int64_t kMicro = 1000000;
    constexpr int64_t kYearFraction = 242194; // 0.242194 day per year
    int64_t c;
    int base;
    if (year < 1980) {
        c = autumn ? 23258800 : 20835700;
        base = 1983;
    } else if (year < 2100) {
        c = autumn ? 23248800 : 20843100;
        base = 1980;
    } else {
        c = autumn ? 24248800 : 21851000;
        base = 1980;
    }
    int64_t skipped = 0;
    if (year > 2100) {
        // Century years after 2100 up to year, less those the leap rule keeps.
        const int centuries = year / 100 - 21;
        const int kept = year / 400 - 2100 / 400;
        skipped = centuries - kept;
    }
    const int64_t leap = (year - base) / 4; // truncates toward zero
    const int64_t micro = c + kYearFraction * (year - 1980) + (skipped - leap) * kMicro;
    // micro stays positive for every year the calendar shows.
    return int(micro / kMicro);
}

// Day of the year (1..366) of month and day, and back.
constexpr int kMonthStart[13] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool IsLeap(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DayOfYear(int year, int month, int day)
{
    return kMonthStart[month] + day + (month > 2 && IsLeap(year) ? 1 : 0);
}

// The holidays of one year by day of the year.
struct YearTable {
    int year = 0;
    int days = 365;
    int jan1 = 0; // weekday of 1 January, 0 = Sunday
    std::array<const char *, 368> name{};  // [1..days]; index 0 and days+1 stay empty
    std::array<bool, 368> national{};      // counts for the substitute and in-between rules

    int weekday(int doy) const { return (jan1 + doy - 1) % 7; }

    Ymd ymdOf(int doy) const
    {
        int month = 12;
        while (month > 1 && DayOfYear(year, month, 1) > doy)
            --month;
        return toYmd(year, month, doy - DayOfYear(year, month, 1) + 1);
    }

    // A day keeps the name it was given first, unless two holidays of
    // article 2 meet on it.
    void add(int doy, const char *holiday, bool counts)
    {
        if (doy < 1 || doy > days)
            return;
        if (name[doy]) {
            for (const Join &j : kJoins)
                if (counts && national[doy] && std::string_view(name[doy]) == j.first
                    && std::string_view(holiday) == j.second)
                    name[doy] = j.both;
            return;
        }
        name[doy] = holiday;
        national[doy] = counts;
    }
};

int RuleDay(const Rule &rule, int year, int jan1)
{
    switch (rule.on) {
    case On::Fixed:
        return rule.day;
    case On::NthMonday: {
        const int firstWeekday = (jan1 + DayOfYear(year, rule.month, 1) - 1) % 7;
        const int firstMonday = 1 + (8 - firstWeekday) % 7;
        return firstMonday + 7 * (rule.day - 1);
    }
    case On::VernalEquinox:
        return EquinoxDay(year, false);
    case On::AutumnalEquinox:
        return EquinoxDay(year, true);
    }
    return 0;
}

YearTable HolidaysOfYear(int year)
{
    YearTable t;
    t.year = year;
    if (year < kFirstHolidayYear || year > 9999)
        return t;
    t.days = IsLeap(year) ? 366 : 365;
    t.jan1 = DayOfWeek(year, 1, 1) - 1;

    for (const Rule &rule : kRules) {
        if (rule.from / 10000 > year || rule.until / 10000 < year)
            continue;
        int month = rule.month;
        int day = RuleDay(rule, year, t.jan1);
        for (const Move &m : kMoves)
            if (m.year == year && std::string_view(m.name) == rule.name) {
                month = m.month;
                day = m.day;
            }
        const Ymd date = toYmd(year, month, day);
        if (date >= rule.from && date <= rule.until && day >= 1 && day <= DaysInMonth(year, month))
            t.add(DayOfYear(year, month, day), rule.name, true);
    }
    for (const OneOff &o : kOneOffs)
        if (o.date / 10000 == year)
            t.add(DayOfYear(year, o.date / 100 % 100, o.date % 100), o.name, o.countsAsNational);

    // Substitutes and days between, from the national holidays alone (the
    // days added below do not count).
    const std::array<bool, 368> &national = t.national;
    for (int doy = 1; doy <= t.days; ++doy) {
        if (!national[doy] || t.weekday(doy) != 0 || t.ymdOf(doy) < kSubstituteStart)
            continue;
        int next = doy + 1;
        if (t.ymdOf(doy) >= kRulesOf2007)
            while (next <= t.days && national[next])
                ++next;
        t.add(next, kSubstituteHolidayName, false);
    }

    // Days between two national holidays. Until 2007 the Act left out
    // Sundays and substitute days; from 2007 it asks only that the day be no
    // national holiday itself. A substitute day that is also between two
    // holidays keeps the name 振替休日, given first.
    for (int doy = 2; doy < t.days; ++doy) {
        if (!national[doy - 1] || !national[doy + 1] || national[doy])
            continue;
        const Ymd date = t.ymdOf(doy);
        if (date < kInBetweenStart || (date < kRulesOf2007 && t.weekday(doy) == 0))
            continue;
        t.add(doy, kCitizensHolidayName, false);
    }
    return t;
}

bool ValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
        && day <= DaysInMonth(uint16_t(year), uint16_t(month));
}

} // namespace

std::string_view HolidayName(int year, int month, int day)
{
    if (!ValidDate(year, month, day) || year < kFirstHolidayYear)
        return {};
    const YearTable t = HolidaysOfYear(year);
    const char *name = t.name[DayOfYear(year, month, day)];
    return name ? std::string_view(name) : std::string_view();
}

MonthHolidays HolidaysOfMonth(int year, int month)
{
    MonthHolidays names{};
    if (!ValidDate(year, month, 1) || year < kFirstHolidayYear)
        return names;
    const YearTable t = HolidaysOfYear(year);
    const int first = DayOfYear(year, month, 1);
    for (int d = 1; d <= DaysInMonth(uint16_t(year), uint16_t(month)); ++d)
        if (const char *name = t.name[first + d - 1])
            names[d] = name;
    return names;
}

std::vector<Holiday> HolidaysOfYears(int from, int to)
{
    std::vector<Holiday> out;
    from = std::max(from, kFirstHolidayYear);
    to = std::min(to, 9999);
    for (int year = from; year <= to; ++year) {
        const YearTable t = HolidaysOfYear(year);
        for (int month = 1; month <= 12; ++month) {
            const int first = DayOfYear(year, month, 1);
            for (int d = 1; d <= DaysInMonth(uint16_t(year), uint16_t(month)); ++d)
                if (const char *name = t.name[first + d - 1])
                    out.push_back({year, month, d, name});
        }
    }
    return out;
}

bool WriteHolidaysText(const YearRange &range, const std::function<bool(std::string_view)> &write)
{
    std::string text;
    char date[16];
    for (int year = range.from; year <= range.to; ++year) {
        text.clear();
        for (const Holiday &h : HolidaysOfYears(year, year)) {
            std::snprintf(date, sizeof date, "%04d-%02d-%02d\t", h.year, h.month, h.day);
            text += date;
            text += h.name;
            text += '\n';
        }
        if (!text.empty() && !write(text))
            return false;
    }
    return true;
}

std::string HolidaysText(const YearRange &range)
{
    std::string text;
    WriteHolidaysText(range, [&text](std::string_view part) {
        text += part;
        return true;
    });
    return text;
}

} // namespace ondrel::core
