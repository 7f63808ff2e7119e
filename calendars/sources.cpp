// SPDX-License-Identifier: MIT
#include "calendars/sources.h"

#include <algorithm>
#include <cstdio>

#include "core/inifile.h"

#include "core/sjis.h"

namespace ondrel::calendars {

namespace {

// Translates between SourceConfig and numbered sections of the profile, converting text between
// UTF-8 and the profile's encoding on the way. ReadSources and WriteSource build section and key
// names with the same two helpers and share the same limit on calendars, so what one writes the
// other finds. Reading is lenient: missing or unreadable settings get defaults, and a section
// without a Url is passed over. WriteSource gathers its removals and new values in one list and
// passes it on in a single call.
std::string sectionOf(int number)
{
    return "Calendar" + std::to_string(number);
}

std::string calKey(int i, const char *what)
{
    return "Cal" + std::to_string(i) + what;
}

// The profile's reads stop at 254 bytes; a longer value would come back cut.
std::string stored(const std::string &utf8)
{
    return core::sjis::fromUtf8(core::sjis::truncateUtf8(utf8, core::kProfileBufferSize - 1));
}

} // namespace

std::optional<uint32_t> ParseColor(const std::string &text)
{
    // Exactly seven characters, so short forms like #FFF are refused and the value stays within 24
    // bits.
    if (text.size() != 7 || text[0] != '#')
        return std::nullopt;
    uint32_t v = 0;
    for (std::size_t i = 1; i < 7; ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        // Each digit shifts the earlier ones up by four bits: #1E6FD9 goes 0x1, 0x1E, 0x1E6 and
        // ends as 0x1E6FD9.
        v = v * 16 + uint32_t(d);
    }
    return v;
}

std::string FormatColor(uint32_t rgb)
{
    // The # sign, six digits and the closing zero fill the eight bytes; the mask keeps a larger
    // value from needing more.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%06X", unsigned(rgb & 0xFFFFFF));
    return buf;
}

uint32_t DefaultColor(int number)
{
    // Distinct on the light and the see-through backgrounds alike.
    static const uint32_t palette[] = {0x1E6FD9, 0xD9381E, 0x2E9E44, 0xB8860B,
                                       0x8E44AD, 0x008B8B, 0xC71585, 0x556B2F};
    // Numbers 1 to 8 take the colours in turn, 9 starts over, and 0 or less takes the first.
    return palette[(number > 0 ? number - 1 : 0) % 8];
}

std::vector<SourceConfig> ReadSources(core::ProfileStore &store)
{
    std::vector<SourceConfig> out;
    const std::string entries = core::sjis::toUtf8(store.getString("Sync", "Url", ""));
    for (int n = 1; n <= kMaxSources; ++n) {
        const std::string section = sectionOf(n);
        const std::vector<std::string> v = store.getStrings(
            section, {"Name", "Url", "Kind", "User", "Color", "Enabled", "Refresh", "Calendars"}, "");
        if (v[1].empty())
            continue;
        SourceConfig s;
        s.number = n;
        s.name = core::sjis::toUtf8(v[0]);
        s.url = core::sjis::toUtf8(v[1]);
        s.kind = v[2] == "caldav" ? "caldav" : "ics";
        s.user = core::sjis::toUtf8(v[3]);
        s.rgb = ParseColor(v[4]).value_or(DefaultColor(n));
        // Only a number equal to zero switches a source off; an empty or unreadable value leaves
        // it on.
        s.enabled = v[5].empty() || core::ini::parseInt(v[5]).value_or(1) != 0;
        const int refresh = core::ini::parseInt(v[6]).value_or(kDefaultRefreshMinutes);
        // Below 1 becomes the default of 15; above a week is held at 10080 minutes.
        s.refreshMinutes = refresh >= 1 ? std::min(refresh, 7 * 24 * 60) : kDefaultRefreshMinutes;
        s.entriesCalendar = entries;
        if (s.name.empty())
            s.name = s.url;
        const int count = std::clamp(core::ini::parseInt(v[7]).value_or(0), 0, kMaxAccountCalendars);
        for (int i = 1; i <= count && s.caldav(); ++i) {
            const std::vector<std::string> c = store.getStrings(
                section, {calKey(i, "Href"), calKey(i, "Name"), calKey(i, "Color"), calKey(i, "Enabled")}, "");
            // Gaps close up: with Cal2Href missing, Cal3 becomes the second entry, and WriteSource
            // would save it as Cal2.
            if (c[0].empty())
                continue;
            AccountCalendar cal;
            cal.href = core::sjis::toUtf8(c[0]);
            cal.name = core::sjis::toUtf8(c[1]);
            cal.rgb = ParseColor(c[2]);
            cal.enabled = c[3].empty() || core::ini::parseInt(c[3]).value_or(1) != 0;
            s.calendars.push_back(std::move(cal));
        }
        out.push_back(std::move(s));
    }
    return out;
}

bool WriteSource(core::ProfileStore &store, const SourceConfig &s)
{
    const std::string section = sectionOf(s.number);
    std::vector<core::ProfileWrite> w = {
        {section, "Name", stored(s.name)},
        {section, "Url", stored(s.url)},
        {section, "Kind", s.caldav() ? "caldav" : "ics"},
        {section, "User", stored(s.user)},
        {section, "Color", FormatColor(s.rgb)},
        {section, "Enabled", s.enabled ? "1" : "0"},
        {section, "Refresh", std::to_string(s.refreshMinutes)},
    };
    // The old list goes first, so a shorter new one leaves nothing behind.
    const int old = std::clamp(store.getInt(section, "Calendars", 0), 0, kMaxAccountCalendars);
    // The same keys may be set again further down, so these removals must stay ahead of the new
    // values in the list. Going from three calendars to one removes Cal1 to Cal3, then writes
    // Cal1.
    for (int i = 1; i <= old; ++i)
        for (const char *what : {"Href", "Name", "Color", "Enabled"})
            w.push_back({section, calKey(i, what), std::nullopt});
    if (s.caldav()) {
        // Capped like the reading, which looks no further.
        const int count = std::min<int>(int(s.calendars.size()), kMaxAccountCalendars);
        w.push_back({section, "Calendars", std::to_string(count)});
        for (int i = 1; i <= count; ++i) {
            const AccountCalendar &c = s.calendars[std::size_t(i - 1)];
            w.push_back({section, calKey(i, "Href"), stored(c.href)});
            w.push_back({section, calKey(i, "Name"), stored(c.name)});
            // Without a colour of its own the calendar gets no Color key, and reads back as
            // nullopt.
            w.push_back({section, calKey(i, "Color"), c.rgb ? std::optional<std::string>(FormatColor(*c.rgb))
                                                            : std::nullopt});
            w.push_back({section, calKey(i, "Enabled"), c.enabled ? "1" : "0"});
        }
    } else {
        w.push_back({section, "Calendars", std::nullopt});
    }
    return store.writeMany(w);
}

bool RemoveSource(core::ProfileStore &store, int number)
{
    return store.removeSection(sectionOf(number));
}

int FreeSourceNumber(const std::vector<SourceConfig> &sources)
{
    // With 1, 2 and 4 in use this returns 3, so a number given up earlier is taken again.
    for (int n = 1; n <= kMaxSources; ++n) {
        bool used = false;
        for (const SourceConfig &s : sources)
            used = used || s.number == n;
        if (!used)
            return n;
    }
    return 0;
}

} // namespace ondrel::calendars
