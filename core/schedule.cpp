// SPDX-License-Identifier: MIT
#include "core/schedule.h"

#include "core/hex.h"
#include "core/settings.h"
#include "core/sjis.h"

namespace ondrel::core {

namespace {

// Days a load reads: February always with its 29th, which exists in some years.
constexpr uint16_t kDaysToRead[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::size_t kCommentStart = 3; // two flag characters and a space

// The comment starts after the first three bytes; a hand-edited value whose
// third byte starts a double-byte character starts after that character.
std::string_view commentOf(std::string_view value)
{
    // In "10 Trip" byte 3 is a boundary, so the comment is "Trip". If a double-byte character
    // occupies bytes 2 and 3, the first call gives 2 and the second gives 4, past the whole
    // character. A value shorter than three bytes gives its own size, which the next line turns
    // into an empty comment.
    const std::size_t start = sjis::boundary(value, kCommentStart) < kCommentStart
                                  ? sjis::boundary(value, kCommentStart + 1)
                                  : kCommentStart;
    return start < value.size() ? value.substr(start) : std::string_view{};
}

bool validMonthDay(uint16_t month, uint16_t day)
{
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

} // namespace

std::string MonthSection(uint16_t month)
{
    return "Month" + std::to_string(month);
}

ScheduleValue ParseScheduleValue(std::string_view value)
{
    ScheduleValue out;
    // A day without an entry arrives as an empty string and must stay valid, or LoadMonthSchedule
    // would report every blank day as bad.
    if (value.empty())
        return out;
    const std::string_view digits = value.substr(0, 2);
    int flags = 0;
    for (const char c : digits) {
        const int d = HexDigit(c);
        if (d < 0) {
            out.valid = false;
            // Drops what the first digit left: "1x" gives 0, not 1. The comment is still read
            // below.
            flags = 0;
            break;
        }
        // "1F" gives 1 * 16 + 15 = 31; a lone "5" gives 5.
        flags = flags * 16 + d;
    }
    out.flags = static_cast<uint8_t>(flags);
    out.comment = sjis::toUtf8(commentOf(value));
    return out;
}

void LoadMonthSchedule(ProfileStore &store, uint16_t month, MonthSchedule &schedule,
                       std::vector<BadScheduleValue> *bad)
{
    // Keeps the index into kDaysToRead in range; schedule and bad stay untouched.
    if (month < 1 || month > 12)
        return;
    const uint16_t count = kDaysToRead[month];
    std::vector<std::string> keys;
    keys.reserve(count);
    for (uint16_t d = 1; d <= count; ++d)
        keys.push_back(IntText(d));

    // One call fetches the whole month. The loop below relies on one value per key, in key order,
    // so day d is at d - 1.
    const std::vector<std::string> values = store.getStrings(MonthSection(month), keys, "");
    for (uint16_t d = 1; d <= count; ++d) {
        const std::string &v = values[d - 1];
        ScheduleValue parsed = ParseScheduleValue(v);
        if (!parsed.valid && bad)
            bad->push_back({month, d, sjis::toUtf8(v)});
        // Blank days are assigned too, so a schedule reused for another month loses its old
        // entries up to count.
        schedule.DayFlags[d] = parsed.flags;
        schedule.DayComments[d] = std::move(parsed.comment);
    }
}

uint8_t ReadDayFlags(ProfileStore &store, uint16_t month, uint16_t day)
{
    return ParseScheduleValue(store.getString(MonthSection(month), IntText(day), "")).flags;
}

std::string ReadDayComment(ProfileStore &store, uint16_t month, uint16_t day)
{
    return ParseScheduleValue(store.getString(MonthSection(month), IntText(day), "")).comment;
}

SaveResult SaveEntry(ProfileStore &store, uint16_t month, uint16_t day, uint8_t flags,
                     std::string_view comment)
{
    // Line breaks would end the value early or start a line of their own.
    std::string clean;
    clean.reserve(comment.size());
    for (const char c : comment) {
        if (c != '\r' && c != '\n' && c != '\0')
            clean.push_back(c);
    }
    // Tested after the filter, so a comment made only of line breaks counts as empty. It also
    // comes before the date check: an empty comment gives EmptyComment even for month 13.
    if (clean.empty())
        return SaveResult::EmptyComment;
    if (!validMonthDay(month, day))
        return SaveResult::Refused;

    bool ok = true;
    std::string text = sjis::fromUtf8(clean, &ok);
    if (!ok)
        return SaveResult::Unencodable;
    // If byte 251 would be the first half of a double-byte character, the cut falls at 250.
    text.resize(sjis::boundary(text, kMaxCommentBytes));

    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string value;
    value.reserve(kCommentStart + text.size());
    // High digit first, the order ParseScheduleValue reads: flags 0x11 become "11 " before the
    // comment.
    value.push_back(kHex[flags >> 4]);
    value.push_back(kHex[flags & 0x0F]);
    value.push_back(' ');
    value.append(text);
    return store.write(MonthSection(month), IntText(day), value) ? SaveResult::Written
                                                                 : SaveResult::Refused;
}

bool DeleteEntry(ProfileStore &store, uint16_t month, uint16_t day)
{
    return store.write(MonthSection(month), IntText(day), std::nullopt);
}

} // namespace ondrel::core
