// SPDX-License-Identifier: MIT
#include "core/decoration.h"

#include <charconv>
#include <optional>

#include "core/koyomi.h"

namespace ondrel::core {

namespace {

// Works out how each cell of a filled month page looks: colour, hatching, hover hint and short
// note. The day numbers are read back from the captions, so the page must be filled first. The
// weekday colours go on next, because the holiday pass overwrites colours but never restores them.
// The calendar notes come last, since they put their text above the hint that the holiday pass has
// just reset.
constexpr int kMonday = 2;                // DayOfWeek counts Sunday as 1
constexpr Color kBlinkGray = 0x808080;    // its complement is nearly the same gray, so gray blinks with white
constexpr Color kBlinkWhite = 0xFFFFFF;
constexpr Color kColorMask = 0xFFFFFF;    // the blink complements the 24 colour bits only

// The day a caption names, or 0 for an empty cell (or a caption that is no day).
int CaptionDay(const std::string &caption)
{
    // The whole caption must be a number, so "12a" gives 0 just as "" does. The range check
    // matters because callers use the result directly as an array index.
    int day = 0;
    const char *end = caption.data() + caption.size();
    const auto [ptr, ec] = std::from_chars(caption.data(), end, day);
    if (ec != std::errc() || ptr != end || day < 1 || day > 31)
        return 0;
    return day;
}

// The Sunday before the 1st lies in the previous month, which only the store has.
// Year 1 has no previous month.
bool SundayBeforeFirstIsHoliday(int year, int month, ProfileStore &store)
{
    int pm = month - 1;
    int py = year;
    if (pm == 0) {
        pm = 12;
        --py;
    }
    if (py <= 0)
        return false;
    // The store is asked by month and day without a year, so py matters just for February's
    // length: Monday 1 March 2021 looks at 28 February, Monday 1 March 2032 at the 29th.
    const uint16_t sunday = DaysInMonth(static_cast<uint16_t>(py), static_cast<uint16_t>(pm));
    return isHoliday(ReadDayFlags(store, static_cast<uint16_t>(pm), sunday));
}

} // namespace

void ApplyColumnColors(const FontOptions &font, PageDecoration &page, int weekStart)
{
    for (int n = 0; n < kCellCount; ++n) {
        // Empty cells are coloured too. weekStart must be the one the page was filled with; with
        // 1, column 5 is Saturday and column 6 Sunday.
        const int weekday = ColumnWeekday(n, weekStart);
        page.cells[n].color = weekday == 0 ? font.fontColor2
                              : weekday == 6 ? font.fontColor3
                                             : font.fontColor1;
    }
    page.dateColor = font.fontColor1;
}

bool IsSubstituteHoliday(int year, int month, int day, const MonthSchedule &schedule,
                         ProfileStore &store)
{
    // Testing the weekday first means the store is not read for the other six weekdays.
    if (DayOfWeek(year, month, day) != kMonday)
        return false;
    if (day >= 2) {
        const std::size_t sunday = static_cast<std::size_t>(day - 1);
        // DayFlags is indexed by the day number itself, so Monday the 2nd looks at slot 1. A
        // Sunday beyond the array counts as no holiday.
        return sunday < schedule.DayFlags.size() && isHoliday(schedule.DayFlags[sunday]);
    }
    return SundayBeforeFirstIsHoliday(year, month, store);
}

// Same rule without a loaded schedule: the Sunday's flags come from the store even when it lies in
// the same month.
bool IsSubstituteHoliday(int year, int month, int day, ProfileStore &store)
{
    if (DayOfWeek(year, month, day) != kMonday)
        return false;
    if (day >= 2)
        return isHoliday(ReadDayFlags(store, static_cast<uint16_t>(month),
                                      static_cast<uint16_t>(day - 1)));
    return SundayBeforeFirstIsHoliday(year, month, store);
}

Color DecorateDays(const MonthPage &captions, const DisplayedDate &date,
                   const MonthSchedule &schedule, ProfileStore &store, const FontOptions &font,
                   int todayCell, PageDecoration &page, const MonthHolidays *national)
{
    for (int n = 0; n < kCellCount; ++n) {
        CellDecoration &cell = page.cells[n];
        const int d = CaptionDay(captions.dayCaptions[n]);
        if (d == 0) {
            cell.hatched = false;
            cell.hint.clear();
            continue;
        }
        // The hint is replaced here, not extended, so repeating this pass does not pile up text.
        const uint8_t flags = schedule.DayFlags[d];
        cell.hint = schedule.DayComments[d];
        cell.hatched = isMarked(flags);
        if (isHoliday(flags))
            cell.color = font.fontColor2;
        if (IsSubstituteHoliday(date.ViewYear, date.ViewMonth, d, schedule, store)) {
            cell.color = font.fontColor2;
            // The user's own comment wins over the standard text; the day still gets the holiday
            // colour.
            if (cell.hint.empty())
                cell.hint = kSubstituteHolidayText;
        }
        // Runs after the substitute check, so on a day that is both, the holiday's name stands
        // above the text already in the hint. A null national skips this.
        if (national && !(*national)[d].empty()) {
            cell.color = font.fontColor2;
            cell.hint = HolidayHint((*national)[d], cell.hint);
        }
    }
    // TodayCell is always a cell index; should it ever not be, cell 0 stands
    // in, as it does before the first return to today.
    const int today = todayCell >= 0 && todayCell < kCellCount ? todayCell : 0;
    // Read after the loop, so the colour returned includes any holiday recolouring of that cell.
    return page.cells[today].color;
}

void DecorateKoyomi(const MonthPage &captions, const DisplayedDate &date, KoyomiShown shown,
                    PageDecoration &page)
{
    for (int n = 0; n < kCellCount; ++n) {
        CellDecoration &cell = page.cells[n];
        // Cleared before any early exit, so switching both displays off leaves no old note behind.
        // The hint is not cleared: a second run without DecorateDays in between would add the line
        // again.
        cell.note.clear();
        const int d = CaptionDay(captions.dayCaptions[n]);
        if (d == 0 || (!shown.rokuyo && !shown.kyureki))
            continue;
        const std::optional<KoyomiDay> k = KoyomiOf(date.ViewYear, date.ViewMonth, d);
        if (!k)
            continue;
        // Two texts grow side by side: the note in the cell stays short, while the hint line also
        // carries the old date, placed before k->note.
        std::string line;
        auto add = [](std::string &to, std::string_view what) {
            if (what.empty())
                return;
            if (!to.empty())
                to += ' ';
            to += what;
        };
        if (shown.rokuyo) {
            add(cell.note, kRokuyoNames[k->rokuyo]);
            add(line, kRokuyoNames[k->rokuyo]);
        }
        if (shown.kyureki) {
            add(cell.note, k->note);
            add(line, OldDateText(k->old));
            add(line, k->note);
        }
        cell.hint = cell.hint.empty() ? line : line + '\n' + cell.hint;
    }
}

std::string HolidayHint(std::string_view holidayName, const std::string &hint)
{
    // A comment that merely repeats the holiday's name is shown once, not on two lines.
    if (holidayName.empty() || holidayName == hint)
        return hint;
    std::string out(holidayName);
    if (!hint.empty()) {
        out += '\n';
        out += hint;
    }
    return out;
}

Color BlinkColor(Color todayColor, Color current)
{
    // Gray's complement would be 0x7F7F7F. Other colours alternate by complementing twice:
    // 0x0000FF becomes 0xFFFF00 and then 0x0000FF again.
    if (todayColor == kBlinkGray)
        return current == kBlinkGray ? kBlinkWhite : kBlinkGray;
    return ~current & kColorMask;
}

} // namespace ondrel::core
