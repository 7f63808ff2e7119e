// SPDX-License-Identifier: MIT
#pragma once
// The schedule store: one entry per month and day, the same in every year.
// Section "Month<m>", key "<d>", value: two upper-case hex digits of the
// flags, a space, the comment (code page 932 in the file, UTF-8 here).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/profilestore.h"

namespace ondrel::core {

constexpr uint8_t kHolidayFlag = 0x10;
constexpr uint8_t kMarkFlag = 0x01;
// The longest comment the program writes, in code-page-932 bytes: one less
// than the 252 a stored value allows, so that it reads back whole at 254 bytes.
constexpr std::size_t kMaxCommentBytes = 251;

inline bool isHoliday(uint8_t flags) { return (flags & 0xF0) != 0; }
inline bool isMarked(uint8_t flags) { return (flags & 0x0F) != 0; }

struct MonthSchedule {
    std::array<uint8_t, 32> DayFlags{};         // index = day 1..31; [0] unused
    std::array<std::string, 32> DayComments{};  // UTF-8, empty for none
};

struct ScheduleValue {
    uint8_t flags = 0;
    std::string comment; // UTF-8
    bool valid = true;   // false when the flag characters are not hexadecimal
};

// Reads a stored value (code page 932 bytes). Flags: the first two characters
// (or the only one) as hex, either case; comment: from the fourth character
// on (a hand-edited value whose third byte starts a double-byte character:
// after that character). Flag characters that are not hex give flags 0,
// valid false, and the same comment (a hand-edited file).
ScheduleValue ParseScheduleValue(std::string_view value);

// A day whose stored value had flag characters that are not hexadecimal.
struct BadScheduleValue {
    uint16_t month = 0;
    uint16_t day = 0;
    std::string value; // UTF-8, as stored
};

// Loads days 1..count of month (count 29 for February in every year, else the
// month's length); later slots keep what they held. Bad values load as flags
// 0 and are appended to bad when given; every other day loads normally.
void LoadMonthSchedule(ProfileStore &store, uint16_t month, MonthSchedule &schedule,
                       std::vector<BadScheduleValue> *bad = nullptr);

uint8_t ReadDayFlags(ProfileStore &store, uint16_t month, uint16_t day);
std::string ReadDayComment(ProfileStore &store, uint16_t month, uint16_t day); // UTF-8

enum class SaveResult { Written, EmptyComment, Unencodable, Refused };

// Writes the entry unless comment is empty (nothing written). A comment with
// characters code page 932 lacks is refused; one over kMaxCommentBytes is cut
// at a character boundary; CR and LF never reach the file.
SaveResult SaveEntry(ProfileStore &store, uint16_t month, uint16_t day, uint8_t flags,
                     std::string_view comment);

// Removes the entry; a day without one changes nothing. Returns false when
// the entry is still there: the write failed.
bool DeleteEntry(ProfileStore &store, uint16_t month, uint16_t day);

std::string MonthSection(uint16_t month); // "Month5"

} // namespace ondrel::core
