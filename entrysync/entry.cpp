// SPDX-License-Identifier: MIT
#include "entrysync/entry.h"

#include <cstdio>
#include <set>

#include "core/calendar.h"
#include "core/schedule.h"
#include "core/settings.h"
#include "core/sjis.h"

namespace ondrel::entrysync {

namespace {

// Converts schedule entries between the store's text, the Entry struct, and the UIDs and day names
// made from month and day. ReadEntries parses the store month by month, and StoredValue turns an
// entry back into its text. ParseEntryUid undoes EntryUid and accepts just the days ValidEntryDay
// allows, measured against a leap year.
constexpr uint16_t kLeapYear = 2000; // the year whose February has the 29th every entry may use

// Decodes one UTF-8 character at s[i]; returns its length (1 for a bad byte).
std::size_t nextChar(std::string_view s, std::size_t i, char32_t &cp)
{
    const auto b = static_cast<unsigned char>(s[i]);
    // The lead byte's top bits give the length: 0xE3 >> 4 is 14, so three bytes. A stray
    // continuation byte such as 0x81 matches no pattern and counts as one.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
    // A sequence cut off by the end of the text is taken as a single byte, so the loop below never
    // reads past s.
    if (i + len > s.size())
        len = 1;
    // Keeps the lead byte's payload bits. For あ (E3 81 82) that is 3, then 0xC1, then 0x3042 as
    // each later byte adds six bits.
    cp = len == 1 ? b : b & (0xFF >> (len + 1));
    for (std::size_t k = 1; k < len; ++k)
        cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return len;
}

} // namespace

bool ValidEntryDay(uint16_t month, uint16_t day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= core::DaysInMonth(kLeapYear, month);
}

std::string StoredValue(const Entry &entry, bool *ok)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    // High digit first: flags 0x10 give "10".
    std::string value{kHex[entry.flags >> 4], kHex[entry.flags & 0x0F]};
    // With no comment, fromUtf8 is not called to report through ok, so the other branch sets it.
    if (!entry.comment.empty()) {
        value.push_back(' ');
        value += core::sjis::fromUtf8(entry.comment, ok);
    } else if (ok) {
        *ok = true;
    }
    return value;
}

std::vector<Entry> ReadEntries(core::ProfileStore &store, std::vector<std::string> *bad)
{
    std::vector<Entry> entries;
    // Every month is asked for 31 days; the days it lacks are not looked at.
    std::vector<std::string> keys;
    keys.reserve(31);
    for (uint16_t d = 1; d <= 31; ++d)
        keys.push_back(core::IntText(d));
    for (uint16_t m = 1; m <= 12; ++m) {
        const uint16_t count = core::DaysInMonth(kLeapYear, m);
        // One request per month; the values are read in the order of the keys, so day d is at
        // index d - 1.
        const std::vector<std::string> values = store.getStrings(core::MonthSection(m), keys, "");
        for (uint16_t d = 1; d <= count; ++d) {
            const std::string &v = values[d - 1];
            if (v.empty())
                continue;
            core::ScheduleValue parsed = core::ParseScheduleValue(v);
            if (!parsed.valid) {
                if (bad)
                    bad->push_back(std::to_string(m) + "/" + std::to_string(d));
                continue;
            }
            entries.push_back({m, d, parsed.flags, std::move(parsed.comment)});
        }
    }
    return entries;
}

std::string EntryUid(uint16_t month, uint16_t day)
{
    char buf[16];
    // The remainders hold each number to two digits, so the 11 characters and the terminator fit
    // buf.
    std::snprintf(buf, sizeof buf, "ondrel-%02u%02u", unsigned(month % 100), unsigned(day % 100));
    return buf;
}

bool ParseEntryUid(std::string_view uid, uint16_t &month, uint16_t &day)
{
    constexpr std::string_view prefix = "ondrel-";
    if (uid.size() != prefix.size() + 4 || uid.substr(0, prefix.size()) != prefix)
        return false;
    int digits[4];
    for (int i = 0; i < 4; ++i) {
        const char c = uid[prefix.size() + i];
        if (c < '0' || c > '9')
            return false;
        digits[i] = c - '0';
    }
    const auto m = static_cast<uint16_t>(digits[0] * 10 + digits[1]);
    const auto d = static_cast<uint16_t>(digits[2] * 10 + digits[3]);
    // month and day are written only once everything has passed: "ondrel-0230" fails here and
    // leaves the caller's values untouched.
    if (!ValidEntryDay(m, d))
        return false;
    month = m;
    day = d;
    return true;
}

std::string DayName(uint16_t month, uint16_t day)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02u月%02u日", unsigned(month % 100), unsigned(day % 100));
    return buf;
}

std::string UnencodableCharacters(std::string_view utf8)
{
    std::string out;
    std::set<char32_t> seen;
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        const std::size_t len = nextChar(utf8, i, cp);
        const std::string_view one = utf8.substr(i, len);
        // Moved on before the test, since the continue below would otherwise meet the same
        // character again.
        i += len;
        if (core::sjis::encodable(one) || !seen.insert(cp).second)
            continue;
        char code[16];
        std::snprintf(code, sizeof code, "%04X", unsigned(cp));
        if (!out.empty())
            out += ' ';
        out += "「" + std::string(one) + "」(U+" + code + ")";
    }
    return out;
}

} // namespace ondrel::entrysync
