// SPDX-License-Identifier: MIT
#include "entrysync/entryical.h"

#include <libical/ical.h>

#include <cstdio>
#include <memory>

#include "core/hex.h"
#include "core/schedule.h"
#include "core/sjis.h"
#include "entrysync/hextext.h"

namespace ondrel::entrysync {

namespace {

// Writes entries as iCalendar text and reads such text back through libical. EventText builds one
// yearly all-day VEVENT line by line, CalendarText wraps events in a calendar, and ExportText does
// both for a list. ReadCalendar refuses oversized, NUL-holding or deeply nested text before
// parsing, then hands the VEVENTs it reaches to readEvent, which adds either an entry or a skip
// with its reason. The flag byte, and a comment the summary can't carry exactly, travel in X-
// properties of their own.
constexpr std::size_t kFoldOctets = 75; // RFC 5545: lines longer than this are folded
constexpr int kMaxNesting = 8;          // a calendar needs 3 (VCALENDAR, VEVENT, VALARM)
constexpr char kHoliday[] = "祝日";
constexpr char kMark[] = "マーク";
constexpr char kFlagsProperty[] = "X-ONDREL-FLAGS";
// The exact comment (hex of its UTF-8), for one the summary can't carry:
// none at all, or blanks at either end, which readers trim.
constexpr char kCommentProperty[] = "X-ONDREL-COMMENT";

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view s)
{
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string utcStamp(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    // tm_year counts from 1900 and tm_mon from 0; time 0 gives 19700101T000000Z.
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf;
}

std::string escapeText(std::string_view s)
{
    std::string out;
    for (const char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case ';': out += "\\;"; break;
        case ',': out += "\\,"; break;
        case '\n': out += "\\n"; break;
        // Dropped, so that a CR LF pair comes out as the one \n that its LF gives.
        case '\r': break;
        default: out.push_back(c);
        }
    }
    return out;
}

// One content line, folded so that no line has more than 75 octets and no
// UTF-8 character is split: a continuation line starts with one space.
void appendLine(std::string &out, std::string_view line)
{
    std::size_t width = kFoldOctets;
    // A line of 200 ASCII octets goes out as 75, 74 and 51, the last two each behind a space.
    while (line.size() > width) {
        std::size_t cut = width;
        // line[cut] would open the next line, so a continuation byte there means the cut is inside
        // a character. With a three-byte character at 74 to 76, the cut moves from 75 back to 74.
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80)
            --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        width = kFoldOctets - 1; // the leading space counts
    }
    out.append(line);
    out += "\r\n";
}

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
long daysFromCivil(int y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days. Taking off 399 makes the division round down for
    // negative years too.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Day of the March-based year: 1 March gives 0 and 1 January gives 306.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 is 0.
    return era * 146097 + doe - 719468;
}

// Makes text fit for one line: CR LF becomes a single space, as does a lone CR or LF, and NUL
// characters are dropped.
std::string replaceLineBreaks(std::string s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' || s[i] == '\n') {
            if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
            out.push_back(' ');
        } else if (s[i] != '\0') {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Frees the root with all its children, so component and property pointers taken from the tree are
// borrowed and end with it.
struct ComponentFree {
    void operator()(icalcomponent *c) const { icalcomponent_free(c); }
};

// libical hands out some texts from a ring of buffers it keeps for the
// thread; a read gives them back when it is done (its results are copies),
// rather than holding them until the ring comes round.
struct RingFree {
    RingFree() = default;
    // Not copyable, so that one read gives the ring back once, at its end.
    RingFree(const RingFree &) = delete;
    RingFree &operator=(const RingFree &) = delete;
    ~RingFree() { icalmemory_free_ring(); }
};

// The deepest BEGIN nesting of text, lines unfolded as the parser unfolds
// them; libical frees components recursively, so a hostile depth is
// refused before it parses.
int nesting(std::string_view text)
{
    int depth = 0, deepest = 0;
    std::string line;
    auto finish = [&] {
        // The depth never goes below zero, so surplus END lines can't offset BEGIN lines that come
        // later.
        if (line.rfind("BEGIN:", 0) == 0 || line.rfind("begin:", 0) == 0)
            deepest = std::max(deepest, ++depth);
        else if ((line.rfind("END:", 0) == 0 || line.rfind("end:", 0) == 0) && depth > 0)
            --depth;
        line.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (i + 1 < text.size() && (text[i + 1] == ' ' || text[i + 1] == '\t')) {
                ++i; // a folded line goes on
                continue;
            }
            finish();
        } else if (line.size() < 16) {
            // Just the first 16 characters are kept, enough for the prefixes finish() looks for,
            // so a huge line takes no more memory than a short one.
            line.push_back(c);
        }
        // Once the limit is passed the answer is settled, and the rest of the text need not be
        // scanned.
        if (deepest > kMaxNesting)
            return deepest;
    }
    // The last line may have no line break after it.
    finish();
    return deepest;
}

// 0 stands for a missing or invalid time; readEvent relies on that to fall back from LAST-MODIFIED
// to DTSTAMP.
std::time_t utcTime(icaltimetype t)
{
    if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t))
        return 0;
    return icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone());
}

// libical ends each BY list with this marker, so a marker in the first slot means the rule doesn't
// have that part.
bool allEmpty(const short *list)
{
    return list[0] == ICAL_RECURRENCE_ARRAY_MAX;
}

// A yearly rule that keeps to the day of DTSTART: every year (COUNT and
// UNTIL aside, which an entry can't keep), on that month and day.
bool yearlyOnItsDay(const icalrecurrencetype &r, int month, int day)
{
    if (r.freq != ICAL_YEARLY_RECURRENCE || r.interval > 1)
        return false;
    if (!allEmpty(r.by_second) || !allEmpty(r.by_minute) || !allEmpty(r.by_hour)
        || !allEmpty(r.by_day) || !allEmpty(r.by_year_day) || !allEmpty(r.by_week_no)
        || !allEmpty(r.by_set_pos))
        return false;
    // One value at most, and it must be the start's own. For a start on 6 May, BYMONTH=5 passes,
    // while BYMONTH=5,11 fails because the second slot holds 11 and not the end marker.
    if (!allEmpty(r.by_month) && (r.by_month[0] != month || r.by_month[1] != ICAL_RECURRENCE_ARRAY_MAX))
        return false;
    if (!allEmpty(r.by_month_day)
        && (r.by_month_day[0] != day || r.by_month_day[1] != ICAL_RECURRENCE_ARRAY_MAX))
        return false;
    return true;
}

int hexFlags(const char *s)
{
    if (!s)
        return -1;
    int v = 0, n = 0;
    // Looks at up to three characters so that overlong text shows: "10" ends with n at 2 and gives
    // 16, "1" and "100" end at 1 and 3 and give -1.
    for (; s[n] && n < 3; ++n) {
        const char c = s[n];
        const int d = core::HexDigit(c);
        if (d < 0)
            return -1;
        v = v * 16 + d;
    }
    return n == 2 ? v : -1;
}

// The value returned lies in libical's ring of buffers, so it must be used or copied before
// RingFree runs. Null means the event has no such property.
const char *xProperty(icalcomponent *event, const char *name)
{
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_X_PROPERTY)) {
        const char *x = icalproperty_get_x_name(p);
        if (x && std::string_view(x) == name)
            return icalproperty_get_value_as_string(p);
    }
    return nullptr;
}

// The exact byte wins when it is there and well formed; otherwise the categories are searched for
// the two names this program writes, and other categories are ignored.
uint8_t flagsOf(icalcomponent *event)
{
    const int exact = hexFlags(xProperty(event, kFlagsProperty));
    if (exact >= 0)
        return static_cast<uint8_t>(exact);
    bool holiday = false, mark = false;
    for (icalproperty *p = icalcomponent_get_first_property(event, ICAL_CATEGORIES_PROPERTY); p;
         p = icalcomponent_get_next_property(event, ICAL_CATEGORIES_PROPERTY)) {
        const char *v = icalproperty_get_categories(p);
        std::string_view all = v ? v : "";
        // A value may hold one category or several with commas between them: "祝日, マーク" sets both
        // flags, the blank being trimmed.
        while (!all.empty()) {
            const std::size_t comma = all.find(',');
            std::string_view one = all.substr(0, comma);
            while (!one.empty() && one.front() == ' ')
                one.remove_prefix(1);
            while (!one.empty() && one.back() == ' ')
                one.remove_suffix(1);
            holiday |= one == kHoliday;
            mark |= one == kMark;
            all = comma == std::string_view::npos ? std::string_view{} : all.substr(comma + 1);
        }
    }
    if (!holiday && !mark)
        return core::kMarkFlag; // a day brought in is marked, as a new entry starts in the editor
    return static_cast<uint8_t>((holiday ? core::kHolidayFlag : 0) | (mark ? core::kMarkFlag : 0));
}

// Turns one VEVENT into an entry or a skip.
void readEvent(icalcomponent *event, ReadResult &out)
{
    const char *uidText = icalcomponent_get_uid(event);
    const char *summaryText = icalcomponent_get_summary(event);
    const std::string summary = replaceLineBreaks(summaryText ? summaryText : "");
    const std::string uid = uidText ? uidText : "";
    const std::string name = !summary.empty() ? summary : !uid.empty() ? uid : "(no summary)";
    // Records the event under the best name it has, its summary before its UID, so the user can
    // tell which one was left out.
    auto skip = [&](const char *reason) { out.skipped.push_back({name, reason, false}); };

    if (icalcomponent_get_status(event) == ICAL_STATUS_CANCELLED)
        return skip("cancelled");
    // Such an event replaces one occurrence of a series, so its date says nothing about the yearly
    // day.
    if (icalcomponent_get_first_property(event, ICAL_RECURRENCEID_PROPERTY))
        return skip("a moved instance of a repeating event");
    const icaltimetype start = icalcomponent_get_dtstart(event);
    if (icaltime_is_null_time(start) || !icaltime_is_valid_time(start))
        return skip("no start date");
    if (!start.is_date)
        return skip("timed");
    const int month = start.month, day = start.day;
    if (!ValidEntryDay(static_cast<uint16_t>(month), static_cast<uint16_t>(day)))
        return skip("no such day");
    if (icalcomponent_get_first_property(event, ICAL_DTEND_PROPERTY)
        || icalcomponent_get_first_property(event, ICAL_DURATION_PROPERTY)) {
        const icaltimetype end = icalcomponent_get_dtend(event);
        if (!icaltime_is_null_time(end)) {
            // An all-day DTEND is the day after the last one: 6 to 7 May gives 1 and passes, 6 to
            // 8 May gives 2. Counting real days also gets 31 December to 1 January right.
            const long days = daysFromCivil(end.year, end.month, end.day)
                              - daysFromCivil(start.year, start.month, start.day);
            if (!end.is_date || days > 1)
                return skip("several days");
        }
    }
    // An event without a rule is taken as well, its year being dropped; a second rule is refused,
    // whatever it says.
    if (icalproperty *rule = icalcomponent_get_first_property(event, ICAL_RRULE_PROPERTY)) {
        if (icalcomponent_get_next_property(event, ICAL_RRULE_PROPERTY)
            || !yearlyOnItsDay(icalproperty_get_rrule(rule), month, day))
            return skip("not yearly");
    }

    EventEntry e;
    e.uid = uid;
    e.entry.month = static_cast<uint16_t>(month);
    e.entry.day = static_cast<uint16_t>(day);
    // Set before the comment is worked out, because PlaceholderSummary below depends on the flags.
    e.entry.flags = flagsOf(event);
    // The exact comment holds while the summary is still the one written
    // with it; a summary edited elsewhere wins.
    std::string comment = summary;
    if (const std::optional<std::string> exactText =
            FromHexText(xProperty(event, kCommentProperty) ? xProperty(event, kCommentProperty) : "")) {
        const std::string &exact = *exactText;
        // What the summary should read if nobody has changed it. A comment " 会議" matches a summary
        // that came back as "会議", and the exact text then restores the leading blank.
        const std::string shown = exact.empty() ? PlaceholderSummary(e.entry.flags) : trimmed(replaceLineBreaks(exact));
        if (trimmed(summary) == shown)
            comment = replaceLineBreaks(exact);
    }
    // The whole event is left out here, so no entry is stored with its characters replaced.
    if (!core::sjis::encodable(comment)) {
        out.skipped.push_back({name, "characters the profile can't hold: " + UnencodableCharacters(comment), true});
        return;
    }
    // The limit counts code page 932 bytes and not UTF-8 ones, so it is tested after the comment
    // is known to be encodable. The cut flag tells the caller that text was lost.
    if (core::sjis::byteLength(comment) > core::kMaxCommentBytes) {
        comment = core::sjis::truncateUtf8(comment, core::kMaxCommentBytes);
        e.cut = true;
    }
    e.entry.comment = std::move(comment);
    icalproperty *lm = icalcomponent_get_first_property(event, ICAL_LASTMODIFIED_PROPERTY);
    icalproperty *stamp = icalcomponent_get_first_property(event, ICAL_DTSTAMP_PROPERTY);
    e.modified = lm ? utcTime(icalproperty_get_lastmodified(lm)) : 0;
    // DTSTAMP is the second choice; with neither time usable, modified stays 0.
    if (e.modified == 0 && stamp)
        e.modified = utcTime(icalproperty_get_dtstamp(stamp));
    out.entries.push_back(std::move(e));
}

} // namespace

// The holiday text wins when both flags are set, and the mark text also serves when neither is.
// readEvent compares summaries with this result, so changing the texts would stop it from
// recognising events already written.
std::string PlaceholderSummary(uint8_t flags)
{
    return core::isHoliday(flags) ? kHoliday : kMark;
}

std::string EventText(const Entry &entry, std::time_t stamp, std::time_t modified)
{
    char date[32];
    // 2000 is a leap year, so an entry on 29 February has a real start date; 6 May gives 20000506.
    std::snprintf(date, sizeof date, "2000%02u%02u", unsigned(entry.month % 100), unsigned(entry.day % 100));
    char flags[8];
    std::snprintf(flags, sizeof flags, "%02X", unsigned(entry.flags));

    std::string out;
    appendLine(out, "BEGIN:VEVENT");
    appendLine(out, "UID:" + EntryUid(entry.month, entry.day));
    appendLine(out, "DTSTAMP:" + utcStamp(stamp));
    appendLine(out, "LAST-MODIFIED:" + utcStamp(modified));
    appendLine(out, std::string("DTSTART;VALUE=DATE:") + date);
    appendLine(out, "RRULE:FREQ=YEARLY");
    const bool empty = entry.comment.empty();
    appendLine(out, "SUMMARY:" + escapeText(empty ? PlaceholderSummary(entry.flags) : entry.comment));
    std::string categories;
    if (core::isHoliday(entry.flags))
        categories = kHoliday;
    // Both flags give "祝日,マーク". The comma separates two values here, so the list must not go
    // through escapeText.
    if (core::isMarked(entry.flags))
        categories += (categories.empty() ? "" : ",") + std::string(kMark);
    if (!categories.empty())
        appendLine(out, "CATEGORIES:" + categories);
    appendLine(out, std::string(kFlagsProperty) + ":" + flags);
    // The empty test comes first because front() and back() need at least one character.
    if (empty || blank(entry.comment.front()) || blank(entry.comment.back()))
        appendLine(out, std::string(kCommentProperty) + ":" + HexText(entry.comment));
    // Keeps the entry from counting as busy time in calendars that work out when someone is free.
    appendLine(out, "TRANSP:TRANSPARENT");
    appendLine(out, "END:VEVENT");
    return out;
}

std::string CalendarText(std::string_view events)
{
    std::string out;
    appendLine(out, "BEGIN:VCALENDAR");
    appendLine(out, "VERSION:2.0");
    appendLine(out, std::string("PRODID:") + kProdId);
    appendLine(out, "CALSCALE:GREGORIAN");
    // Added as it stands: the events are already folded and end in CR LF, and appendLine would
    // fold them a second time.
    out.append(events);
    appendLine(out, "END:VCALENDAR");
    return out;
}

std::string ExportText(const std::vector<Entry> &entries, std::time_t stamp, std::time_t modified)
{
    std::string events;
    for (const Entry &e : entries)
        events += EventText(e, stamp, modified);
    return CalendarText(events);
}

// Gives an empty string for text it refuses or can't parse, for text without an event, and for an
// event without a UID.
std::string EventUid(std::string_view text)
{
    if (text.size() > kMaxCalendarBytes || text.find('\0') != std::string_view::npos
        || nesting(text) > kMaxNesting)
        return {};
    const RingFree ring; // declared first: goes after the result is made and the tree freed
    icalerror_set_errors_are_fatal(0);
    // The parser wants a terminated string, which a string_view doesn't promise. The NUL test
    // above makes sure the parser sees the text to its end.
    const std::string copy(text);
    std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(copy.c_str()));
    icalerror_clear_errno();
    if (!root)
        return {};
    // The text may be a bare VEVENT or a calendar around one; in a calendar the first event
    // counts.
    icalcomponent *event = icalcomponent_isa(root.get()) == ICAL_VEVENT_COMPONENT
                               ? root.get()
                               : icalcomponent_get_first_component(root.get(), ICAL_VEVENT_COMPONENT);
    const char *uid = event ? icalcomponent_get_uid(event) : nullptr;
    return uid ? uid : "";
}

ReadResult ReadCalendar(std::string_view text)
{
    ReadResult out;
    if (text.size() > kMaxCalendarBytes) {
        out.error = "larger than 50 MB";
        return out;
    }
    if (text.find('\0') != std::string_view::npos) {
        out.error = "not a text file";
        return out;
    }
    if (nesting(text) > kMaxNesting) {
        out.error = "components nested too deeply";
        return out;
    }
    const RingFree ring;
    // libical's default is to abort on an error; a file is never worth that.
    icalerror_set_errors_are_fatal(0);
    const std::string copy(text);
    std::unique_ptr<icalcomponent, ComponentFree> root(icalparser_parse_string(copy.c_str()));
    icalerror_clear_errno();
    if (!root) {
        out.error = "not an iCalendar file";
        return out;
    }
    // Breadth first over at most kMaxNesting levels (XROOT, VCALENDAR, VEVENT).
    std::vector<icalcomponent *> level{root.get()};
    bool sawCalendar = false;
    for (int depth = 0; depth < kMaxNesting && !level.empty(); ++depth) {
        std::vector<icalcomponent *> next;
        for (icalcomponent *c : level) {
            const icalcomponent_kind kind = icalcomponent_isa(c);
            if (kind == ICAL_VEVENT_COMPONENT) {
                // A bare VEVENT counts as a calendar too, even with no VCALENDAR around it.
                sawCalendar = true;
                readEvent(c, out);
                // Its children, such as alarms, are not looked into.
                continue;
            }
            // Time zones, to-dos and other kinds are passed over without a skip record.
            if (kind != ICAL_XROOT_COMPONENT && kind != ICAL_VCALENDAR_COMPONENT)
                continue;
            sawCalendar |= kind == ICAL_VCALENDAR_COMPONENT;
            for (icalcomponent *child = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); child;
                 child = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
                next.push_back(child);
        }
        level = std::move(next);
    }
    if (!sawCalendar) {
        out.error = "not an iCalendar file";
        return out;
    }
    // Says that the text was read as a calendar, which holds even when it has no events or all of
    // them were skipped.
    out.ok = true;
    return out;
}

} // namespace ondrel::entrysync
