// SPDX-License-Identifier: MIT
#include "core/koyomi.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "core/calendar.h"

namespace ondrel::core {

namespace {

#include "core/koyomitable.inc"

// Turns Gregorian dates into old lunisolar dates, 六曜, day notes and era years. The public
// functions check their dates first; the calendar ones then turn a date into a day number counted
// from 1970-01-01, and koyomiOfDay derives everything else from that number. It does so by binary
// search over two ascending tables of instants, kNewMoons and kSolarTerms, each instant reduced to
// its day in Japan. The helpers in between check little or nothing, so a date must pass
// KoyomiCovers before it reaches them. Era years need no table of instants, only validDate and
// kEras.
constexpr long long kJstOffset = 9 * 3600; // seconds
constexpr long long kDaySeconds = 86400;
constexpr int kWinterSolstice = 18; // 270 degrees / 15
constexpr int kRisshun = 21;
constexpr int kShunbun = 0;
constexpr int kShubun = 12;

constexpr long long kMoonCount = static_cast<long long>(std::size(kNewMoons));
constexpr long long kTermCount = static_cast<long long>(std::size(kSolarTerms));

// Rounds down where plain division rounds toward zero, so instants before 1970 land on the right
// day: floorDiv(-1, 86400) is -1, not 0.
long long floorDiv(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// The day of Japan that holds an instant, as days since 1970-01-01.
long long jstDay(long long unixSeconds) { return floorDiv(unixSeconds + kJstOffset, kDaySeconds); }

long long daysFromCivil(long long y, int m, int d)
{
    // Years are counted from March, which puts the leap day last: January and February belong to
    // the year before. 1970-01-01 becomes year 1969, day 306, and the result is 0.
    y -= m <= 2 ? 1 : 0;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

CivilDate civilFromDays(long long z)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    // Takes out the leap days so that 365 divides evenly. The last term matters only on the final
    // day of an era: doe 146096 gives 145999 / 365 = 399, where 400 would overrun the era.
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

long long moonDay(long long i) { return jstDay(kNewMoons[i]); }
long long termDay(long long k) { return jstDay(kSolarTerms[k]); }
int termIndex(long long k) { return static_cast<int>((kFirstTermIndex + k) % 24); }

// The month (index of its new moon) that holds day.
long long monthOf(long long day)
{
    long long lo = 0;
    long long hi = kMoonCount; // first moon after day
    while (lo < hi) {
        const long long mid = (lo + hi) / 2;
        if (moonDay(mid) <= day)
            lo = mid + 1;
        else
            hi = mid;
    }
    // lo is the first moon after day, so the month began one earlier. A day before the first moon
    // of the table would give -1, which moonDay can't take.
    return lo - 1;
}

// The first term on or after day.
long long firstTermFrom(long long day)
{
    long long lo = 0;
    long long hi = kTermCount;
    while (lo < hi) {
        const long long mid = (lo + hi) / 2;
        if (termDay(mid) < day)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Equals kTermCount when no term is left, so compare before passing it to termDay.
    return lo;
}

bool hasChuki(long long month)
{
    // The end is exclusive: a term on the day of the next new moon belongs to the next month.
    // Needs month + 1 in the table.
    const long long end = moonDay(month + 1);
    for (long long k = firstTermFrom(moonDay(month)); k < kTermCount && termDay(k) < end; ++k)
        if (termIndex(k) % 2 == 0)
            return true;
    return false;
}

OldDate oldDateOf(long long day)
{
    const long long month = monthOf(day);
    // The last 冬至 before the month ends, and the one after it.
    long long w = firstTermFrom(moonDay(month + 1)) - 1;
    // Steps back from the month's last term to 冬至: index 21 goes back 3 terms, index 3 goes back
    // 9. Adding 24 keeps the remainder from being negative.
    w -= ((termIndex(w) - kWinterSolstice) % 24 + 24) % 24;
    const long long first = monthOf(termDay(w));
    const long long next = monthOf(termDay(w + 24));
    long long leap = -1;
    // With 12 months between the two, a month without a 中気 is an ordinary one.
    if (next - first == 13) {
        for (long long j = first + 1; j < next; ++j) {
            if (!hasChuki(j)) {
                leap = j;
                break;
            }
        }
    }
    int number = 11;
    // Counts on from 11月, with 12 followed by 1. Skipping the leap month leaves it the number of
    // the month before.
    for (long long j = first + 1; j <= month; ++j)
        if (j != leap)
            number = number % 12 + 1;
    const int solsticeYear = civilFromDays(termDay(w)).year;
    OldDate old;
    // 11月 and 12月 still belong to the solstice's year; 1月 to 10月 fall in the next.
    old.year = number >= 11 ? solsticeYear : solsticeYear + 1;
    old.month = number;
    old.leap = month == leap;
    old.day = static_cast<int>(day - moonDay(month) + 1);
    return old;
}

// The index of the term that falls on day, or -1.
int termOn(long long day)
{
    const long long k = firstTermFrom(day);
    return k < kTermCount && termDay(k) == day ? termIndex(k) : -1;
}

bool validDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1
           && day <= DaysInMonth(static_cast<uint16_t>(year), static_cast<uint16_t>(month));
}

bool notBefore(int y, int m, int d, const CivilDate &c)
{
    return y != c.year ? y > c.year : m != c.month ? m > c.month : d >= c.day;
}

KoyomiDay koyomiOfDay(long long day)
{
    KoyomiDay k;
    k.old = oldDateOf(day);
    // For 3月19日, 22 % 6 = 4, which is 先負.
    k.rokuyo = (k.old.month + k.old.day) % 6;
    k.sekki = termOn(day);
    if (k.sekki >= 0)
        k.note = kSekkiNames[k.sekki];
    else if (termOn(day + 1) == kRisshun)
        k.note = kSetsubunName;
    else if (const int t = termOn(day + 3); t == kShunbun || t == kShubun)
        k.note = kHiganIriName;
    return k;
}

struct Era {
    CivilDate start;
    const char *name;
};

// Newest first: EraYear takes the first era that has begun by the date.
constexpr Era kEras[] = {
    {{2019, 5, 1}, "令和"}, {{1989, 1, 8}, "平成"}, {{1926, 12, 25}, "昭和"},
    {{1912, 7, 30}, "大正"}, {{1873, 1, 1}, "明治"},
};
constexpr int kMeijiFirstYear = 1868; // 明治元年; this calendar meets it only from 明治6年

} // namespace

bool KoyomiCovers(int year, int month, int day)
{
    // The second call has its arguments swapped: the last day must not be before the date.
    return validDate(year, month, day) && notBefore(year, month, day, kKoyomiFirst)
           && notBefore(kKoyomiLast.year, kKoyomiLast.month, kKoyomiLast.day, {year, month, day});
}

std::optional<KoyomiDay> KoyomiOf(int year, int month, int day)
{
    if (!KoyomiCovers(year, month, day))
        return std::nullopt;
    return koyomiOfDay(daysFromCivil(year, month, day));
}

std::string OldDateText(const OldDate &old)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "旧暦 %s%d月%d日", old.leap ? "閏" : "", old.month, old.day);
    return buf;
}

std::string EraYear(int year, int month, int day)
{
    if (!validDate(year, month, day))
        return {};
    for (const Era &era : kEras) {
        if (!notBefore(year, month, day, era.start))
            continue;
        // The 明治 entry starts in 1873 but counts from 1868, so 1873 gives 6. It is recognized by
        // sharing its start year with kKoyomiFirst.
        const int startYear = era.start.year == kKoyomiFirst.year ? kMeijiFirstYear : era.start.year;
        // The number changes on 1 January, not on the era's anniversary: 2019-05-01 is 令和元年 and
        // 2020-01-01 is already 令和2年.
        const int n = year - startYear + 1;
        return std::string(era.name) + (n == 1 ? std::string("元") : std::to_string(n)) + "年";
    }
    return {};
}

std::string EraDateCaption(int year, int month, int day)
{
    const std::string era = EraYear(year, month, day);
    if (era.empty())
        return DateCaption(year, month, day);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d月%.2d日", month, day);
    return era + buf;
}

std::string KoyomiText(const CivilDate &from, const CivilDate &to)
{
    if (!KoyomiCovers(from.year, from.month, from.day) || !KoyomiCovers(to.year, to.month, to.day))
        return {};
    const long long first = daysFromCivil(from.year, from.month, from.day);
    const long long last = daysFromCivil(to.year, to.month, to.day);
    std::string out;
    // A reversed range would make the count negative, and the cast would turn that into a huge
    // size; with 0 the loop simply doesn't run.
    out.reserve(static_cast<std::size_t>(std::max(0LL, last - first + 1)) * 40);
    for (long long day = first; day <= last; ++day) {
        const CivilDate c = civilFromDays(day);
        const KoyomiDay k = koyomiOfDay(day);
        char buf[128];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d\t%d\t%s%d\t%d\t%s\t", c.year, c.month, c.day,
                      k.old.year, k.old.leap ? "閏" : "", k.old.month, k.old.day,
                      kRokuyoNames[k.rokuyo]);
        out += buf;
        out += k.note;
        out += '\n';
    }
    return out;
}

} // namespace ondrel::core
