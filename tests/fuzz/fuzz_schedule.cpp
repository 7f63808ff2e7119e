// SPDX-License-Identifier: MIT
// The schedule value reader and the month load over random bytes, and one
// SaveEntry / DeleteEntry of a random entry into a random file.
//
// Input layout: month, day, flags, a length byte n, n bytes of a comment in
// code page 932, then the file. The first up to 300 bytes of the input are
// also read as one stored value.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/profilestore.h"
#include "core/schedule.h"
#include "core/sjis.h"
#include "invariant.h"

namespace {

using namespace ondrel::core;

using ondrel::fuzz::check;

// Gives 0 to 15 for a hex digit of either case and -1 for any other character, so a caller can
// tell a bad digit from the digit 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Checks the shape only: the lead byte sets the length, and each byte after it must be 10xxxxxx.
// Overlong forms and surrogates are not looked for.
bool validUtf8(std::string_view s)
{
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The high bits pick the length: 0xE3 >> 4 is 14, so 3 bytes, while a stray 0x83 matches
        // nothing and gives 0.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        // Must come before the inner loop, which reads up to s[i + len - 1].
        if (len == 0 || i + len > s.size())
            return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += len;
    }
    return true;
}

// First character boundary at or after byte 3: where the comment starts.
std::size_t commentStart(std::string_view v)
{
    // Steps by whole characters, so a two-byte character that begins at byte 2 is passed over
    // entirely: '1', 'F', 0x83, 0x41 gives 1, 2, then 4. A lead byte with nothing after it counts
    // as one byte.
    std::size_t i = 0;
    while (i < 3 && i < v.size())
        i += sjis::isLeadByte(static_cast<unsigned char>(v[i])) && i + 1 < v.size() ? 2 : 1;
    return i;
}

// Works out flags, validity and comment from the raw bytes a second time and compares them with
// what ParseScheduleValue returns.
void checkParse(std::string_view v)
{
    const ScheduleValue p = ParseScheduleValue(v);
    check(validUtf8(p.comment), "comment is UTF-8", p.comment);
    if (v.empty()) {
        check(p.flags == 0 && p.comment.empty() && p.valid, "empty value");
        return;
    }
    const int hi = hexValue(v[0]);
    // A missing second digit counts as 0 here, so that a one-character value is judged by its only
    // digit: "7" gives flags 7, "1F" gives 1 * 16 + 15 = 31.
    const int lo = v.size() > 1 ? hexValue(v[1]) : 0;
    const bool valid = hi >= 0 && lo >= 0;
    check(p.valid == valid, "valid iff the flag characters are hex", v);
    const int flags = !valid ? 0 : v.size() > 1 ? hi * 16 + lo : hi;
    check(p.flags == flags, "flags", v);
    const std::size_t start = commentStart(v);
    check(p.comment == sjis::toUtf8(start < v.size() ? v.substr(start) : std::string_view{}), "comment", v,
          p.comment);
}

// The month's load agrees, day by day, with the values as stored and (with
// singleReads) with the reads of one day's flags and comment.
void checkMonth(MemoryProfileStore &store, uint16_t month, bool singleReads)
{
    static const MonthSchedule sentinel = [] {
        MonthSchedule s;
        for (std::size_t d = 0; d < s.DayFlags.size(); ++d) {
            s.DayFlags[d] = 0xA5;
            s.DayComments[d] = "sentinel";
        }
        return s;
    }();
    MonthSchedule s = sentinel;
    std::vector<BadScheduleValue> bad;
    LoadMonthSchedule(store, month, s, &bad);
    const uint16_t count = month == 2 ? 29 : (month == 4 || month == 6 || month == 9 || month == 11) ? 30 : 31;
    // The stored values in one pass; the one-pass read agrees with single reads (fuzz_ini).
    static const std::vector<std::string> kDays = [] {
        std::vector<std::string> days;
        for (int d = 1; d <= 31; ++d)
            days.push_back(std::to_string(d));
        return days;
    }();
    const std::vector<std::string> values = store.getStrings(MonthSection(month), kDays, "");
    check(values.size() == kDays.size(), "one value a day");
    std::size_t nBad = 0;
    for (uint16_t d = 1; d <= 31; ++d) {
        if (d > count) {
            check(s.DayFlags[d] == 0xA5 && s.DayComments[d] == "sentinel", "days after the month are kept");
            continue;
        }
        const std::string &stored = values[d - 1u];
        const ScheduleValue p = ParseScheduleValue(stored);
        check(s.DayFlags[d] == p.flags, "loaded flags", stored);
        check(s.DayComments[d] == p.comment, "loaded comment", stored, s.DayComments[d]);
        if (singleReads) {
            check(ReadDayFlags(store, month, d) == p.flags, "ReadDayFlags agrees with the load", stored);
            check(ReadDayComment(store, month, d) == p.comment, "ReadDayComment agrees with the load", stored);
        }
        if (!p.valid) {
            check(nBad < bad.size() && bad[nBad].month == month && bad[nBad].day == d, "bad day reported");
            ++nBad;
        }
    }
    check(nBad == bad.size(), "only bad days reported");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    std::string_view in(reinterpret_cast<const char *>(data), size);
    checkParse(in.substr(0, 300));
    if (in.size() < 4)
        return 0;

    const auto month = static_cast<uint16_t>(static_cast<uint8_t>(in[0]) % 14);    // 0 and 13 are out of range
    const auto day = static_cast<uint16_t>(static_cast<uint8_t>(in[1]) % 33);      // so are 0 and 32
    const auto flags = static_cast<uint8_t>(in[2]);
    const std::size_t n = std::min<std::size_t>(static_cast<uint8_t>(in[3]) * 2u, in.size() - 4);
    const std::string comment = sjis::toUtf8(in.substr(4, n));
    MemoryProfileStore store{std::string(in.substr(4 + n))};
    const bool inRange = month >= 1 && month <= 12 && day >= 1 && day <= 31;

    // Every month once in a while; each run reads its own and one more.
    const auto other = static_cast<uint16_t>(static_cast<uint8_t>(in[1]) % 12 + 1);
    checkMonth(store, other, true);
    if (!inRange)
        return 0;
    // The single reads are checked on the file as it came and as it is after
    // the save below; here the load alone.
    if (month != other)
        checkMonth(store, month, false);

    MonthSchedule before;
    LoadMonthSchedule(store, month, before);

    std::string clean;
    for (const char c : comment) {
        if (c != '\r' && c != '\n' && c != '\0')
            clean.push_back(c);
    }
    const SaveResult r = SaveEntry(store, month, day, flags, comment);
    if (clean.empty()) {
        check(r == SaveResult::EmptyComment, "an empty comment writes nothing");
    } else if (!sjis::encodable(clean)) {
        check(r == SaveResult::Unencodable, "an unencodable comment is refused", clean);
    } else {
        check(r == SaveResult::Written, "a storable comment is written", clean);
        check(ReadDayFlags(store, month, day) == flags, "flags read back");
        const std::string back = ReadDayComment(store, month, day);
        check(sjis::byteLength(back) <= kMaxCommentBytes, "comment fits", back);
        // Where code page 932 gives the same text back, the comment comes
        // back as the longest prefix that fits.
        if (sjis::toUtf8(sjis::fromUtf8(clean)) == clean) {
            check(back == sjis::truncateUtf8(clean, kMaxCommentBytes), "comment read back", back, clean);
            check(back.size() == clean.size() || sjis::byteLength(clean) > kMaxCommentBytes,
                  "a comment that fits comes back whole", back, clean);
        }
    }

    MonthSchedule after;
    LoadMonthSchedule(store, month, after);
    for (uint16_t d = 1; d <= 31; ++d) {
        if (d == day && r == SaveResult::Written)
            continue;
        check(after.DayFlags[d] == before.DayFlags[d] && after.DayComments[d] == before.DayComments[d],
              "other days untouched", before.DayComments[d], after.DayComments[d]);
    }
    checkMonth(store, month, true);

    DeleteEntry(store, month, day);
    check(ReadDayFlags(store, month, day) == 0 && ReadDayComment(store, month, day).empty(),
          "a deleted day reads as no entry");
    LoadMonthSchedule(store, month, after);
    for (uint16_t d = 1; d <= 31; ++d) {
        if (d == day)
            continue;
        check(after.DayFlags[d] == before.DayFlags[d] && after.DayComments[d] == before.DayComments[d],
              "delete leaves other days", before.DayComments[d], after.DayComments[d]);
    }
    return 0;
}
