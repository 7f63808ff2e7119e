// SPDX-License-Identifier: MIT
#include "calendars/feed.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>

namespace ondrel::calendars {

namespace {

constexpr int64_t kDay = 86400;
// Wider than any zone's offset, so a window in UTC never misses a local day.
constexpr int64_t kMargin = 2 * kDay;

// libical keeps its built-in zones and error state in globals.
std::mutex &icalMutex()
{
    static std::mutex m;
    return m;
}

int64_t floorDiv(int64_t a, int64_t b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// The fields of t read as if they were UTC: wall time for floating times and dates.
int64_t fieldSeconds(const icaltimetype &t)
{
    int64_t s = int64_t(dayNumber(t.year, t.month, t.day)) * kDay;
    if (!t.is_date)
        s += t.hour * 3600 + t.minute * 60 + t.second;
    return s;
}

// The moment a local wall time stands for, from the zone's offsets before
// and after it (no zone is more than 15 hours from UTC), with localtime_r
// alone: mktime looks at the zone file again at every call. A time skipped
// by a change of offset is read with the offset before it (02:30 on a
// spring-forward day is 03:30 summer time); one that comes twice, as its
// first coming.
int64_t wallToUtc(int64_t wall)
{
    constexpr int64_t kReach = 15 * 3600;
    const int64_t before = localWallTime(wall - kReach) - (wall - kReach);
    const int64_t after = localWallTime(wall + kReach) - (wall + kReach);
    bool found = false;
    int64_t best = 0;
    for (const int64_t offset : {before, after}) {
        const int64_t t = wall - offset;
        if (localWallTime(t) == wall && (!found || t < best)) {
            best = t;
            found = true;
        }
    }
    return found ? best : wall - std::min(before, after);
}

// A time of the feed with the zone it is in: null zone means floating (or a date).
struct When {
    icaltimetype t = icaltime_null_time();
    icaltimezone *zone = nullptr;
    bool utc = false;

    bool floating() const { return !utc && !zone; }
    // The moment, in UTC seconds; floating times and dates at local wall time.
    int64_t utcSeconds() const
    {
        if (utc)
            return fieldSeconds(t);
        if (zone && !t.is_date)
            return int64_t(icaltime_as_timet_with_zone(t, zone));
        return wallToUtc(fieldSeconds(t));
    }
    int64_t wallSeconds() const
    {
        if (t.is_date || floating())
            return fieldSeconds(t);
        return localWallTime(utcSeconds());
    }
    // What EXDATE and RECURRENCE-ID are matched on.
    int64_t key() const { return (t.is_date || floating()) ? fieldSeconds(t) : utcSeconds(); }
};

// One event as it is kept: its texts and alarms in the feed's shared pools,
// so that ten thousand events cost a few hundred kilobytes.
struct Event {
    int64_t start = 0, end = 0, startUtc = 0, endUtc = 0; // of the first instance
    uint32_t summary = 0, summaryLength = 0;             // in Data::texts
    uint32_t alarms = 0;                                 // the first in Data::alarms
    uint16_t alarmCount = 0;
    bool allDay = false;
    int32_t rule = -1; // index into Data::rules, -1: a single instance
};

struct Rule {
    std::string rrule;          // empty: RDATEs only
    When dtstart;
    int64_t length = 0;         // seconds (real time for zoned times, wall time otherwise)
    std::vector<When> rdates;
    std::vector<int64_t> excluded; // EXDATE and RECURRENCE-ID keys, sorted

    // The rule's instances (keys), worked out once per stretch of time and
    // kept: libical's iterator is slow (it steps an ICU calendar), and a page
    // change asks for the same stretches again. Guarded by icalMutex().
    mutable std::map<int64_t, std::vector<int32_t>> chunks; // keys less the stretch's start
    mutable bool fromStartOnly = false;     // a COUNT rule: only iterable from DTSTART
    // Keys where an iterator went on past its stretch and found none (the
    // gap before a rare instance, or the rest of time after the last one),
    // so that a rule that seldom or never matches, as 30 February, is not
    // given an iterator for every stretch it spans: each costs a search of
    // ICU-stepped years.
    mutable int64_t emptyFrom = 0, emptyTo = 0;
    mutable bool noIterator = false; // libical read the rule but makes no iterator of it (after the same search)
    mutable std::vector<int64_t> all;       // its instances then, from DTSTART
    mutable bool allDone = false;
};

constexpr int64_t kChunk = int64_t(1) << 25; // seconds, about 388 days; an offset in it fits 32 bits
constexpr std::size_t kMaxChunks = 8;        // per rule; more are dropped and worked out again

// The key of an instance the iterator gave, on the scale of the rule's keys.
int64_t keyOf(const Rule &r, const icaltimetype &next)
{
    When at = r.dtstart;
    at.t = next;
    at.t.is_date = r.dtstart.t.is_date;
    return at.key();
}

// Appends to out the keys of the rule's instances from lo to hi (exclusive),
// sorted: all of them, or at least the first limit.
void ruleKeys(const Rule &r, int64_t lo, int64_t hi, std::size_t limit, std::vector<int64_t> &out);

icalrecur_iterator *iteratorFor(const Rule &r)
{
    icalrecurrencetype rule = icalrecurrencetype_from_string(r.rrule.c_str());
    icalerror_clear_errno();
    return rule.freq == ICAL_NO_RECURRENCE ? nullptr : icalrecur_iterator_new(rule, r.dtstart.t);
}

bool plausible(const icaltimetype &t);

// Whether a rule steps by seconds or minutes through a filter of months or
// days of the year: libical then steps every second or minute between two
// matches inside one call, which for 29 February each second is years of
// them. No calendar program writes such a rule; it is read as a broken one
// (its first instance alone).
bool tooSparse(const icalrecurrencetype &rule)
{
    if (rule.freq != ICAL_SECONDLY_RECURRENCE && rule.freq != ICAL_MINUTELY_RECURRENCE)
        return false;
    const auto has = [](const short *by) { return by[0] != ICAL_RECURRENCE_ARRAY_MAX; };
    return has(rule.by_month) || has(rule.by_month_day) || has(rule.by_year_day) || has(rule.by_week_no);
}

void computeAll(const Rule &r)
{
    r.allDone = true;
    icalrecur_iterator *it = iteratorFor(r);
    if (!it)
        return;
    for (int steps = 0; steps < Feed::kMaxSteps && r.all.size() < std::size_t(Feed::kMaxSteps / 10); ++steps) {
        const icaltimetype next = icalrecur_iterator_next(it);
        if (icaltime_is_null_time(next) || !plausible(next))
            break;
        r.all.push_back(keyOf(r, next));
    }
    icalrecur_iterator_free(it);
    std::sort(r.all.begin(), r.all.end());
    r.all.shrink_to_fit();
}

const std::vector<int32_t> *chunk(const Rule &r, int64_t c)
{
    if (auto found = r.chunks.find(c); found != r.chunks.end())
        return &found->second;
    const int64_t from = c * kChunk, to = from + kChunk;
    std::vector<int32_t> keys;
    icalrecur_iterator *it = iteratorFor(r);
    r.noIterator = !it;
    if (it) {
        if (r.dtstart.key() < from) {
            icaltimetype start;
            if (r.dtstart.floating() || r.dtstart.t.is_date || r.dtstart.utc)
                start = icaltime_from_timet_with_zone(time_t(from), r.dtstart.t.is_date, nullptr);
            else
                start = icaltime_from_timet_with_zone(time_t(from), 0, r.dtstart.zone);
            start.zone = r.dtstart.t.zone;
            if (!icalrecur_iterator_set_start(it, start)) {
                icalrecur_iterator_free(it);
                r.fromStartOnly = true;
                return nullptr;
            }
        }
        for (int steps = 0; steps < Feed::kMaxSteps && keys.size() < std::size_t(Feed::kMaxInstancesPerEvent); ++steps) {
            const icaltimetype next = icalrecur_iterator_next(it);
            if (icaltime_is_null_time(next) || !plausible(next)) {
                r.emptyFrom = to;
                r.emptyTo = INT64_MAX;
                break;
            }
            const int64_t key = keyOf(r, next);
            if (key >= to) {
                r.emptyFrom = to;
                r.emptyTo = key;
                break;
            }
            if (key >= from)
                keys.push_back(int32_t(key - from));
        }
        icalrecur_iterator_free(it);
    }
    std::sort(keys.begin(), keys.end());
    keys.shrink_to_fit();
    if (r.chunks.size() >= kMaxChunks)
        r.chunks.clear();
    return &(r.chunks[c] = std::move(keys));
}

void ruleKeys(const Rule &r, int64_t lo, int64_t hi, std::size_t limit, std::vector<int64_t> &out)
{
    if (r.rrule.empty() || hi <= lo)
        return;
    // No instance comes before DTSTART (a day's margin for a zone's fold), so
    // the stretches before it are not asked for: an event that lasts for
    // centuries would otherwise start an iterator for each of them.
    lo = std::max(lo, r.dtstart.key() - kDay);
    if (hi <= lo)
        return;
    const std::size_t before = out.size();
    for (int64_t c = floorDiv(lo, kChunk); !r.fromStartOnly && c <= floorDiv(hi - 1, kChunk); ++c) {
        if (out.size() - before >= limit || r.noIterator)
            return;
        const int64_t base = c * kChunk;
        if (base >= r.emptyFrom && base + kChunk <= r.emptyTo && !r.chunks.count(c)) {
            if (r.emptyTo == INT64_MAX)
                return;
            c = floorDiv(r.emptyTo, kChunk) - 1; // the stretch of the next instance comes next
            continue;
        }
        const std::vector<int32_t> *keys = chunk(r, c);
        if (!keys)
            break;
        for (auto k = std::lower_bound(keys->begin(), keys->end(), std::clamp<int64_t>(lo - base, 0, kChunk));
             k != keys->end() && base + *k < hi; ++k)
            out.push_back(base + *k);
    }
    if (!r.fromStartOnly)
        return;
    out.resize(before); // what earlier stretches gave is in the whole list too
    if (!r.allDone)
        computeAll(r);
    for (auto k = std::lower_bound(r.all.begin(), r.all.end(), lo); k != r.all.end() && *k < hi; ++k)
        out.push_back(*k);
}

} // namespace

struct Feed::Data {
    std::vector<Event> events;
    std::vector<Rule> rules;
    std::string texts;                 // the events' summaries, one after another
    std::vector<Alarm> alarms;
    std::vector<icaltimezone *> zones; // the feed's own VTIMEZONEs, owned

    std::string_view summaryOf(const Event &e) const { return {texts.data() + e.summary, e.summaryLength}; }
    std::span<const Alarm> alarmsOf(const Event &e) const { return {alarms.data() + e.alarms, e.alarmCount}; }
    void shrink()
    {
        events.shrink_to_fit();
        rules.shrink_to_fit();
        texts.shrink_to_fit();
        alarms.shrink_to_fit();
        for (Rule &r : rules) {
            r.rdates.shrink_to_fit();
            r.excluded.shrink_to_fit();
        }
    }

    ~Data()
    {
        for (icaltimezone *z : zones)
            icaltimezone_free(z, 1);
    }
};

int64_t localWallTime(int64_t utc)
{
    const time_t t = time_t(utc);
    std::tm tm{};
    if (!localtime_r(&t, &tm))
        return utc;
    return int64_t(dayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)) * kDay
           + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

namespace {

bool plausible(const icaltimetype &t)
{
    return !icaltime_is_null_time(t) && t.year >= 1 && t.year <= 9999 && t.month >= 1
           && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour < 24
           && t.minute >= 0 && t.minute < 60 && t.second >= 0 && t.second <= 60;
}

class Reader {
public:
    explicit Reader(Feed::Data &data) : m_data(data) {}

    void calendar(icalcomponent *cal, int *skipped)
    {
        m_localZones.clear();
        m_defaultZone = nullptr;
        std::vector<icalcomponent *> tzs;
        for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_VTIMEZONE_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_VTIMEZONE_COMPONENT))
            tzs.push_back(c);
        for (icalcomponent *c : tzs) {
            icalproperty *idp = icalcomponent_get_first_property(c, ICAL_TZID_PROPERTY);
            const char *id = idp ? icalproperty_get_tzid(idp) : nullptr;
            if (!id || !*id)
                continue;
            const std::string tzid = id;
            icalcomponent_remove_component(cal, c);
            icaltimezone *zone = icaltimezone_new();
            if (!icaltimezone_set_component(zone, c)) {
                icaltimezone_free(zone, 1);
                continue;
            }
            m_data.zones.push_back(zone);
            m_localZones.emplace(tzid, zone);
        }
        // Google's feeds name the calendar's zone here; floating times mean that zone.
        for (icalproperty *p = icalcomponent_get_first_property(cal, ICAL_X_PROPERTY); p;
                 p = icalcomponent_get_next_property(cal, ICAL_X_PROPERTY)) {
                const char *name = icalproperty_get_x_name(p);
                const char *value = icalproperty_get_x(p);
                if (name && value && strcasecmp(name, "X-WR-TIMEZONE") == 0)
                    m_defaultZone = zoneNamed(value);
            }

        std::map<std::string, std::vector<icalcomponent *>> byUid;
        std::vector<icalcomponent *> order;
        for (icalcomponent *c = icalcomponent_get_first_component(cal, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(cal, ICAL_VEVENT_COMPONENT))
            order.push_back(c);
        // Masters first, so that an override finds its master whatever the order in the file.
        std::map<std::string, int> masterOf;
        std::vector<icalcomponent *> overrides;
        for (icalcomponent *c : order) {
            if (icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY)) {
                overrides.push_back(c);
                continue;
            }
            const int index = event(c, skipped);
            const char *uid = icalcomponent_get_uid(c);
            if (uid && index >= 0)
                masterOf.emplace(uid, index);
            else if (uid && index == kCancelled)
                masterOf.emplace(uid, kCancelled);
        }
        for (icalcomponent *c : overrides) {
            const char *uid = icalcomponent_get_uid(c);
            const auto master = uid ? masterOf.find(uid) : masterOf.end();
            if (master != masterOf.end() && master->second == kCancelled) {
                ++*dropped;
                continue;
            }
            icalproperty *rid = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
            const When id = when(rid);
            if (master != masterOf.end() && plausible(id.t)) {
                const Event &m = m_data.events[master->second];
                if (m.rule >= 0)
                    m_data.rules[m.rule].excluded.push_back(id.key());
            }
            event(c, skipped);
        }
        for (Rule &r : m_data.rules)
            std::sort(r.excluded.begin(), r.excluded.end());
    }

    static constexpr int kCancelled = -2;
    int *dropped = nullptr; // cancelled events and the overrides of cancelled masters

private:
    icaltimezone *zoneNamed(const char *tzid)
    {
        if (!tzid || !*tzid)
            return nullptr;
        const auto it = m_localZones.find(tzid);
        if (it != m_localZones.end())
            return it->second;
        if (strcasecmp(tzid, "UTC") == 0 || strcasecmp(tzid, "GMT") == 0
            || strcasecmp(tzid, "Etc/UTC") == 0 || strcasecmp(tzid, "Z") == 0)
            return icaltimezone_get_utc_timezone();
        if (icaltimezone *z = icaltimezone_get_builtin_timezone(tzid))
            return z;
        return icaltimezone_get_builtin_timezone_from_tzid(tzid);
    }

    When when(icalproperty *p)
    {
        When w;
        if (!p)
            return w;
        icalvalue *v = icalproperty_get_value(p);
        if (!v)
            return w;
        const icalvalue_kind kind = icalvalue_isa(v);
        if (kind == ICAL_DATETIME_VALUE || kind == ICAL_DATE_VALUE)
            w.t = icalvalue_get_datetime(v);
        else if (kind == ICAL_DATETIMEPERIOD_VALUE) {
            const icaldatetimeperiodtype dp = icalvalue_get_datetimeperiod(v);
            w.t = icaltime_is_null_time(dp.time) ? dp.period.start : dp.time;
        } else if (kind == ICAL_PERIOD_VALUE)
            w.t = icalvalue_get_period(v).start;
        else
            return w;
        if (w.t.is_date)
            return w;
        if (icaltime_is_utc(w.t)) {
            // In a calendar that names its zone, a rule repeats on that zone's clock.
            if (m_defaultZone && m_defaultZone != icaltimezone_get_utc_timezone()) {
                w.t = icaltime_convert_to_zone(w.t, m_defaultZone);
                w.zone = m_defaultZone;
                return w;
            }
            w.utc = true;
            return w;
        }
        icalparameter *tzp = icalproperty_get_first_parameter(p, ICAL_TZID_PARAMETER);
        const char *tzid = tzp ? icalparameter_get_tzid(tzp) : nullptr;
        w.zone = tzid ? zoneNamed(tzid) : m_defaultZone;
        if (w.zone == icaltimezone_get_utc_timezone()) {
            w.zone = nullptr;
            w.utc = true;
        }
        return w;
    }

    // Reads one VEVENT. Returns its index, kCancelled, or -1 when left out.
    int event(icalcomponent *c, int *skipped)
    {
        icalproperty *sp = icalcomponent_get_first_property(c, ICAL_DTSTART_PROPERTY);
        const When start = when(sp);
        if (!plausible(start.t)) {
            ++*skipped;
            return -1;
        }
        if (icalcomponent_get_status(c) == ICAL_STATUS_CANCELLED) {
            ++*dropped;
            return kCancelled;
        }

        Event e;
        if (const char *s = icalcomponent_get_summary(c)) {
            const std::size_t n = std::strlen(s);
            e.summary = uint32_t(m_data.texts.size());
            e.summaryLength = uint32_t(n);
            m_data.texts.append(s, n);
        }
        e.allDay = start.t.is_date;

        int64_t length = 0;
        icalproperty *ep = icalcomponent_get_first_property(c, ICAL_DTEND_PROPERTY);
        icalproperty *dp = icalcomponent_get_first_property(c, ICAL_DURATION_PROPERTY);
        const When end = when(ep);
        if (ep && plausible(end.t)) {
            if (e.allDay)
                length = fieldSeconds(end.t) - fieldSeconds(start.t);
            else if (start.floating())
                length = fieldSeconds(end.t) - (end.floating() ? fieldSeconds(start.t) : start.utcSeconds());
            else
                length = end.utcSeconds() - start.utcSeconds();
            if (end.floating() != start.floating() && !e.allDay && !end.t.is_date)
                length = end.utcSeconds() - start.utcSeconds();
        } else if (dp) {
            length = icaldurationtype_as_int(icalproperty_get_duration(dp));
        } else if (e.allDay) {
            length = kDay; // a date without an end is that one day
        }
        if (length < 0)
            length = 0;
        if (e.allDay && length < kDay)
            length = kDay;
        // Keep the arithmetic far from overflow for absurd lengths.
        length = std::min<int64_t>(length, int64_t(10000) * 366 * kDay);

        e.start = start.wallSeconds();
        e.startUtc = start.utcSeconds();
        if (start.floating() || e.allDay) {
            e.end = e.start + length;
            e.endUtc = wallToUtc(e.end);
        } else {
            e.endUtc = e.startUtc + length;
            e.end = localWallTime(e.endUtc);
        }
        e.alarms = uint32_t(m_data.alarms.size());
        alarms(c, &m_data.alarms);
        e.alarmCount = uint16_t(std::min<std::size_t>(m_data.alarms.size() - e.alarms, UINT16_MAX));
        m_data.alarms.resize(e.alarms + e.alarmCount);

        const bool isOverride = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY);
        icalproperty *rp = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
        icalproperty *rd = icalcomponent_get_first_property(c, ICAL_RDATE_PROPERTY);
        if (!isOverride && (rp || rd)) {
            Rule r;
            if (rp) {
                const icalrecurrencetype rule = icalproperty_get_rrule(rp);
                if (rule.freq != ICAL_NO_RECURRENCE && !tooSparse(rule)) {
                    char *text = icalrecurrencetype_as_string_r(const_cast<icalrecurrencetype *>(&rule));
                    if (text) {
                        r.rrule = text;
                        icalmemory_free_buffer(text);
                    }
                }
            }
            r.dtstart = start;
            r.length = length;
            for (icalproperty *p = rd; p; p = icalcomponent_get_next_property(c, ICAL_RDATE_PROPERTY)) {
                const When w = when(p);
                if (plausible(w.t))
                    r.rdates.push_back(w);
            }
            for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY)) {
                When w = when(p);
                if (!plausible(w.t))
                    continue;
                // An EXDATE without a zone of its own means the start's.
                if (w.floating() && !start.floating() && !w.t.is_date) {
                    w.zone = start.zone;
                    w.utc = start.utc;
                }
                r.excluded.push_back(w.key());
            }
            if (!r.rrule.empty() || !r.rdates.empty()) {
                e.rule = int(m_data.rules.size());
                m_data.rules.push_back(std::move(r));
            }
        }
        m_data.events.push_back(e);
        return int(m_data.events.size()) - 1;
    }

    static void alarms(icalcomponent *c, std::vector<Alarm> *out)
    {
        for (icalcomponent *a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
             a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
            icalproperty *ap = icalcomponent_get_first_property(a, ICAL_ACTION_PROPERTY);
            icalproperty *tp = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
            if (!ap || !tp)
                continue;
            const icalproperty_action action = icalproperty_get_action(ap);
            if (action != ICAL_ACTION_DISPLAY && action != ICAL_ACTION_AUDIO)
                continue;
            Alarm alarm;
            alarm.audio = action == ICAL_ACTION_AUDIO;
            const icaltriggertype trigger = icalproperty_get_trigger(tp);
            if (!icaltime_is_null_time(trigger.time)) {
                if (!plausible(trigger.time))
                    continue;
                alarm.absolute = true;
                alarm.atUtc = icaltime_is_utc(trigger.time) ? fieldSeconds(trigger.time)
                                                            : wallToUtc(fieldSeconds(trigger.time));
            } else {
                alarm.offset = icaldurationtype_as_int(trigger.duration);
                icalparameter *rel = icalproperty_get_first_parameter(tp, ICAL_RELATED_PARAMETER);
                alarm.relatedEnd = rel && icalparameter_get_related(rel) == ICAL_RELATED_END;
            }
            out->push_back(alarm);
        }
    }

    Feed::Data &m_data;
    std::map<std::string, icaltimezone *> m_localZones;
    icaltimezone *m_defaultZone = nullptr;
};

int countEventsIn(std::string_view text)
{
    int n = 0;
    std::size_t pos = 0;
    while ((pos = text.find("BEGIN:VEVENT", pos)) != std::string_view::npos) {
        if (pos == 0 || text[pos - 1] == '\n')
            ++n;
        pos += 12;
    }
    return n;
}

struct LineReader {
    const std::string *text;
    std::size_t pos = 0;
};

char *nextLine(char *out, size_t size, void *data)
{
    auto *r = static_cast<LineReader *>(data);
    if (r->pos >= r->text->size() || size < 2)
        return nullptr;
    std::size_t end = r->text->find('\n', r->pos);
    end = end == std::string::npos ? r->text->size() : end + 1;
    const std::size_t n = std::min(end - r->pos, size - 1);
    std::memcpy(out, r->text->data() + r->pos, n);
    out[n] = '\0';
    r->pos += n;
    return out;
}

// What the parser made of text, even when it ends in the middle of a
// component (a cut-off download): then what was read so far.
icalcomponent *parseText(const std::string &text)
{
    icalparser *parser = icalparser_new();
    LineReader reader{&text};
    icalparser_set_gen_data(parser, &reader);
    icalcomponent *root = icalparser_parse(parser, nextLine);
    if (!root) {
        // The parser still owns what it cleans up and frees it with itself.
        icalcomponent *partial = icalparser_clean(parser);
        root = partial ? icalcomponent_new_clone(partial) : nullptr;
    }
    icalparser_free(parser);
    return root;
}

} // namespace

Feed::Feed() : m_data(std::make_unique<Data>()) {}
Feed::~Feed()
{
    const std::lock_guard lock(icalMutex());
    m_data.reset();
}

int Feed::eventCount() const
{
    return int(m_data->events.size());
}

std::shared_ptr<const Feed> Feed::parse(std::string_view text)
{
    std::shared_ptr<Feed> feed(new Feed);
    if (text.size() > kMaxTextSize) {
        feed->m_error = "too large";
        return feed;
    }
    // libical wants a terminated string, and stops at the first NUL anyway.
    std::string copy(text.substr(0, std::min(text.find('\0'), text.size())));
    const std::lock_guard lock(icalMutex());
    icalerror_set_errors_are_fatal(0);
    icalcomponent *root = parseText(copy);
    int skipped = 0;
    int read = 0;
    int dropped = 0;
    const int seen = countEventsIn(copy);
    feed->m_data->events.reserve(std::size_t(seen));
    if (root) {
        Reader reader(*feed->m_data);
        std::vector<icalcomponent *> cals;
        const icalcomponent_kind kind = icalcomponent_isa(root);
        if (kind == ICAL_VCALENDAR_COMPONENT || kind == ICAL_VEVENT_COMPONENT)
            cals.push_back(root);
        else if (kind == ICAL_XROOT_COMPONENT)
            for (icalcomponent *c = icalcomponent_get_first_component(root, ICAL_VCALENDAR_COMPONENT); c;
                 c = icalcomponent_get_next_component(root, ICAL_VCALENDAR_COMPONENT))
                cals.push_back(c);
        for (icalcomponent *cal : cals) {
            reader.dropped = &dropped;
            if (icalcomponent_isa(cal) == ICAL_VEVENT_COMPONENT) {
                // A bare event: read it inside a calendar of its own.
                icalcomponent *wrap = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
                icalcomponent_add_component(wrap, icalcomponent_new_clone(cal));
                reader.calendar(wrap, &skipped);
                icalcomponent_free(wrap);
            } else {
                reader.calendar(cal, &skipped);
            }
        }
        if (cals.empty())
            feed->m_error = "no calendar";
        icalcomponent_free(root);
    } else {
        feed->m_error = "no calendar";
    }
    icalmemory_free_ring();
    feed->m_data->shrink();
    read = int(feed->m_data->events.size());
    // Events the parser never handed over (cut off, broken lines) count as left out too.
    // Cancelled events are no errors: they were read and are left out on purpose.
    feed->m_skipped = skipped + std::max(0, seen - read - skipped - dropped);
    return feed;
}

std::vector<DayPart> daysOf(const Instance &in, int fromDay, int toDay)
{
    std::vector<DayPart> parts;
    const int64_t first = floorDiv(in.start, kDay);
    const int64_t last = in.end > in.start ? floorDiv(in.end - 1, kDay) : first;
    for (int64_t d = std::max<int64_t>(first, fromDay); d <= last && d <= toDay; ++d) {
        DayPart p;
        p.day = int(d);
        if (in.allDay) {
            p.startMinute = 0;
            p.endMinute = 1440;
        } else {
            p.startMinute = d == first ? int((in.start - d * kDay) / 60) : 0;
            p.endMinute = d == last ? int((in.end - d * kDay + 59) / 60) : 1440;
            p.endMinute = std::clamp(p.endMinute, p.startMinute, 1440);
        }
        parts.push_back(p);
    }
    return parts;
}

void Feed::expand(int fromDay, int toDay, const std::function<void(const Instance &)> &f) const
{
    if (toDay < fromDay)
        return;
    const int64_t lo = int64_t(fromDay) * kDay;       // wall seconds
    const int64_t hi = (int64_t(toDay) + 1) * kDay;
    const auto touches = [&](int64_t start, int64_t end) {
        return start < hi && (end > lo || (end == start && start >= lo));
    };
    std::vector<Instance> found;
    std::vector<int64_t> keys;
    {
        const std::lock_guard lock(icalMutex());
        for (const Event &e : m_data->events) {
            if (e.rule < 0) {
                if (touches(e.start, e.end))
                    found.push_back({m_data->summaryOf(e), e.allDay, e.start, e.end, e.startUtc, e.endUtc,
                                     m_data->alarmsOf(e)});
                continue;
            }
            const Rule &r = m_data->rules[e.rule];
            const bool wall = e.allDay || r.dtstart.floating();
            const auto emit = [&](const When &at) {
                Instance in{m_data->summaryOf(e), e.allDay, 0, 0, 0, 0, m_data->alarmsOf(e)};
                in.startUtc = at.utcSeconds();
                if (wall) {
                    in.start = at.wallSeconds();
                    in.end = in.start + r.length;
                    in.endUtc = wallToUtc(in.end);
                } else {
                    in.endUtc = in.startUtc + r.length;
                    in.start = localWallTime(in.startUtc);
                    in.end = localWallTime(in.endUtc);
                }
                if (touches(in.start, in.end))
                    found.push_back(in);
            };
            // An instance from its key alone: a moment for zoned starts, wall time else.
            const auto emitKey = [&](int64_t key) {
                Instance in{m_data->summaryOf(e), e.allDay, 0, 0, 0, 0, m_data->alarmsOf(e)};
                if (wall) {
                    in.start = key;
                    in.end = key + r.length;
                    if (!touches(in.start, in.end))
                        return;
                    in.startUtc = wallToUtc(in.start);
                    in.endUtc = wallToUtc(in.end);
                } else {
                    in.startUtc = key;
                    in.endUtc = key + r.length;
                    in.start = localWallTime(in.startUtc);
                    in.end = localWallTime(in.endUtc);
                    if (!touches(in.start, in.end))
                        return;
                }
                found.push_back(in);
            };
            const auto excluded = [&](const When &at) {
                return std::binary_search(r.excluded.begin(), r.excluded.end(), at.key());
            };
            // The window on the scale of the keys: real time for zoned starts, wall time else.
            const int64_t kLo = lo - kMargin - r.length;
            const int64_t kHi = hi + kMargin;
            int shown = 0;
            if (!r.rrule.empty()) {
                keys.clear();
                // Enough keys for the most that are shown, were every EXDATE among them.
                ruleKeys(r, kLo, kHi, std::size_t(kMaxInstancesPerEvent) + r.excluded.size(), keys);
                for (int64_t key : keys) {
                    if (shown >= kMaxInstancesPerEvent)
                        break;
                    if (std::binary_search(r.excluded.begin(), r.excluded.end(), key))
                        continue;
                    emitKey(key);
                    ++shown;
                }
            }
            // With RDATEs alone, DTSTART is the first instance (the rule's iterator gives it otherwise).
            if (r.rrule.empty() && r.dtstart.key() >= kLo && r.dtstart.key() < kHi && !excluded(r.dtstart))
                emit(r.dtstart);
            for (const When &at : r.rdates)
                if (shown < kMaxInstancesPerEvent && at.key() >= kLo && at.key() < kHi && !excluded(at)) {
                    emit(at);
                    ++shown;
                }
        }
        icalmemory_free_ring();
    }
    for (const Instance &in : found)
        f(in);
}

void fillTable(const Feed &feed, const CalendarMeta &meta, int fromDay, int toDay, EventTable &table)
{
    const int calendar = table.addCalendar(meta);
    bool any = false;
    feed.expand(fromDay, toDay, [&](const Instance &in) {
        for (const DayPart &p : daysOf(in, fromDay, toDay)) {
            table.addPart(p.day, calendar, in.summary, in.allDay, p.startMinute, p.endMinute);
            any = true;
        }
    });
    if (any)
        table.keep(feed.shared_from_this());
}

} // namespace ondrel::calendars
