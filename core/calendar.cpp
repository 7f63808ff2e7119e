// SPDX-License-Identifier: MIT
#include "core/calendar.h"

#include <cstdio>

namespace ondrel::core {

namespace {

// Does the proleptic Gregorian arithmetic behind a six-week month page and formats its captions.
// Weekdays come from a day count relative to 1970-01-01; the weekday of the 1st and the month's
// length then decide which cells get a number. The displayed date belongs to the caller: it is set
// from a clock or moved by paging, and the page has to be filled again afterwards for its texts to
// follow.
constexpr int kMinYear = 1;
constexpr int kMaxYear = 9999;

constexpr uint16_t kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Days from 1970-01-01 to the given proleptic Gregorian date; correct for
// every year, years before 1 included, so no input can make it misbehave.
long long DaysFromCivil(long long y, int m, int d)
{
    // January and February count as the last months of the year before, so a leap day falls at the
    // end of the counted year and shifts no later month.
    y -= m <= 2 ? 1 : 0;
    // Division truncates towards zero, so negative years are biased to round down: year -1 gives
    // era -1 and yoe 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;                            // 0..399
    const long long doy = (153LL * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1; // 0..365
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;    // 0..146096
    return era * 146097 + doe - 719468;
}

} // namespace

uint16_t DaysInMonth(uint16_t year, uint16_t month)
{
    if (month < 1 || month > 12)
        return 0; // no such month: no day of it exists
    if (month == 2 && year % 4 == 0 && (year % 100 != 0 || year % 400 == 0))
        return 29;
    return kMonthLengths[month - 1];
}

int DayOfWeek(int year, int month, int day)
{
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    const long long days = DaysFromCivil(year, month, day);
    // The remainder takes the sign of the dividend, so early dates need the correction below:
    // 1969-12-27 is day -5, giving -1, then 6, Saturday.
    long long r = (days + 4) % 7; // 0 = Sunday
    if (r < 0)
        r += 7;
    return static_cast<int>(r) + 1;
}

std::string DateCaption(int year, int month, int day)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4d%s%.2d%s%.2d%s", year, "年", month, "月", day, "日");
    return buf;
}

std::string TimeCaption(int hour, int minute, int second)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2d%s%.2d%s%.2d%s", hour, "時", minute, "分", second, "秒");
    return buf;
}

std::string DateTitle(int month, int day)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "[%.2d月%.2d日]Ondrel", month, day);
    return buf;
}

int FillMonthPage(const DisplayedDate &date, uint16_t day, MonthPage &page, int weekStart)
{
    page.dateCaption = DateCaption(date.ViewYear, date.ViewMonth, date.ViewDay);
    page.timeCaption = TimeCaption(date.ClockHour, date.ClockMinute, date.ClockSecond);

    const int last = DaysInMonth(date.ViewYear, date.ViewMonth);
    // Blank cells before the 1st: 1 May 2024 is a Wednesday, so lead is 3 with Sunday first and 2
    // with Monday first.
    const int lead = (DayOfWeek(date.ViewYear, date.ViewMonth, 1) - 1 - ColumnWeekday(0, weekStart) + 7) % 7;
    int next = 1;
    int result = -1;
    // The first row is tested only against lead, the others only against last.
    for (int n = 0; n < kCellCount; ++n) {
        const bool empty = n < 7 ? n < lead : next > last;
        if (empty) {
            page.dayCaptions[n].clear();
            continue;
        }
        page.dayCaptions[n] = std::to_string(next);
        if (next == day)
            result = n;
        ++next;
    }
    return result;
}

void ReadClock(DisplayedDate &date, const Clock &clock)
{
    // Two readings, as the date and the time are taken apart.
    const LocalDateTime d = clock.now();
    date.ViewYear = static_cast<uint16_t>(d.year);
    date.ViewMonth = static_cast<uint16_t>(d.month);
    date.ViewDay = static_cast<uint16_t>(d.day);
    const LocalDateTime t = clock.now();
    date.ClockHour = static_cast<uint16_t>(t.hour);
    date.ClockMinute = static_cast<uint16_t>(t.minute);
    date.ClockSecond = static_cast<uint16_t>(t.second);
}

void PageBy(DisplayedDate &date, int button)
{
    int year = date.ViewYear;
    int month = date.ViewMonth;
    switch (button) {
    case 0:
        --year;
        break;
    case 1:
        if (--month < 1) {
            month = 12;
            --year;
        }
        break;
    case 3:
        if (++month > 12) {
            month = 1;
            ++year;
        }
        break;
    case 4:
        ++year;
        break;
    default:
        return;
    }
    // The month carry above can also leave the range: January of year 1 paged back becomes
    // December of year 0, then of 9999.
    if (year < kMinYear)
        year = kMaxYear;
    else if (year > kMaxYear)
        year = kMinYear;
    date.ViewYear = static_cast<uint16_t>(year);
    date.ViewMonth = static_cast<uint16_t>(month);
}

} // namespace ondrel::core
